/*
 * Checks the records an imported score gets in the store and how WriteChanges puts edits of those
 * records back into the MusicXML text. Record fields are read and patched as little-endian 16-bit
 * words at byte offsets, through Field16 and Set16. Writing tests edit the store after
 * ReadMusicXml, call WriteChanges, compare its change lines and text, then read that text again to
 * see the records come back the same. Changes the format cannot carry must throw MusicXmlError.
 */
#include "host/musicxml/ScoreRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "interface/MeasureRecords.h"

namespace {

using host::NumberedKey;
using host::musicxml::ImportedScore;

// Reads two bytes at offset as a little-endian signed 16-bit value, so 0xFF 0xFF gives -1; offset
// + 1 must lie inside body.
std::int16_t Field16(const std::string& body, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(body[offset]) |
                                   (static_cast<unsigned char>(body[offset + 1]) << 8));
}

// Two parts: a named part in B flat with a bass clef from measure 2 and a
// key change to D minor there, and an unnamed part; barlines on measure 2.
const char* const kScore = R"(<?xml version="1.0"?>
<score-partwise version="4.0">
  <part-list>
    <score-part id="P1"><part-name>Clarinet in B&#x266D;</part-name></score-part>
    <score-part id="P2"><part-name></part-name></score-part>
  </part-list>
  <part id="P1">
    <measure number="0">
      <attributes><divisions>1</divisions><key><fifths>2</fifths></key>
        <transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>
    </measure>
    <measure number="1">
      <barline location="left"><bar-style>heavy-light</bar-style></barline>
      <attributes><key><fifths>-1</fifths><mode>minor</mode></key><clef><sign>F</sign><line>4</line></clef></attributes>
      <note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration></note>
      <barline><bar-style>light-heavy</bar-style></barline>
    </measure>
  </part>
  <part id="P2">
    <measure number="0"><note><rest/><duration>4</duration></note></measure>
    <measure number="1">
      <attributes><clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef></attributes>
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>
    </measure>
  </part>
</score-partwise>
)";

TEST(ScoreRecordsTest, AnImportedScoreHasItsMeasuresStavesNamesAndClefsAsRecords) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(kScore, "records.musicxml", score);
  const host::RecordStore& store = score.document.Records();
  // Looks up an item of a tag; a missing record fails the test but returns an empty body, so later
  // checks see no bytes rather than a null pointer.
  auto record = [&](std::uint32_t tag, std::uint16_t item) {
    const std::string* body = store.Find(tag, NumberedKey(item));
    EXPECT_NE(body, nullptr) << tag << " " << item;
    return body != nullptr ? *body : std::string();
  };

  // Measures are keyed by index from 1, so items 1 and 2 are the measures printed 0 and 1.
  const std::string first = record(quavix::kMeasureTag, 1), second = record(quavix::kMeasureTag, 2);
  ASSERT_EQ(first.size(), sizeof(EDTMeasure));
  EXPECT_EQ(Field16(first, 2), 0x0002) << "two sharps, major";
  // In the word at 2 the low byte holds the fifths as a signed byte and the high byte is 1 for
  // minor: -1 fifths in minor gives 0x01FF.
  EXPECT_EQ(Field16(second, 2), 0x01FF) << "one flat, minor: the key in force when the measure begins";
  // Barline codes sit in bits 4 to 7 of the words at 10 and 16, the right and the left barline.
  EXPECT_EQ((Field16(second, 10) >> 4) & 0xF, 2) << "right barline light-heavy";
  EXPECT_EQ((Field16(second, 16) >> 4) & 0xF, 3) << "left barline heavy-light";
  EXPECT_EQ(store.Count(quavix::kMeasureTag), 2u);

  const std::string region = record(quavix::kMeasureNumberRegionTag, 1);
  ASSERT_EQ(region.size(), sizeof(EDTMeasureNumberRegion));
  EXPECT_EQ(Field16(region, 132), 1);
  EXPECT_EQ(Field16(region, 134), 3) << "the measure after the last";
  EXPECT_EQ(Field16(region, 140), -1) << "numbered from 0, the first measure's number";

  const std::string clarinet = record(host::musicxml::kStaffTag, 1),
                    other = record(host::musicxml::kStaffTag, 2);
  ASSERT_EQ(clarinet.size(), 114u);
  // The word's low byte holds -1 as 0xFF and bits 8 to 11 hold -1 as 0xF; 0x2000 is set for any
  // nonzero transposition, as TranspositionWordsAndBarlineCodes checks.
  EXPECT_EQ(static_cast<std::uint16_t>(Field16(clarinet, 20)), 0x2000 | 0x00FF | 0x0F00)
      << "one step down, lowered by one";
  EXPECT_EQ(Field16(other, 20), 0);
  EXPECT_EQ(Field16(other, 30), 0) << "no name, no text block";
  // The name is reached in two steps: the staff's word at 30 numbers a text block, and that
  // block's word at 0 numbers the raw text record.
  const std::string block =
      record(host::musicxml::kTextBlockTag, static_cast<std::uint16_t>(Field16(clarinet, 30)));
  const std::string text = record(host::musicxml::kRawTextTag, static_cast<std::uint16_t>(Field16(block, 0)));
  EXPECT_EQ(text, std::string("Clarinet in B\xE2\x99\xAD") + '\0') << "the name's bytes with a NUL";

  // Clefs: treble (0), bass (1), treble an octave down (2).
  EXPECT_EQ(store.Count(host::musicxml::kClefDefTag), 3u);
  EXPECT_EQ(Field16(record(host::musicxml::kClefDefTag, 0), 0), 6) << "B4, six steps above C4";
  EXPECT_EQ(Field16(record(host::musicxml::kClefDefTag, 1), 0), -6) << "D3";
  EXPECT_EQ(Field16(record(host::musicxml::kClefDefTag, 2), 0), -1) << "B3";
  // Clef definitions are numbered from 0 and an entry's clef field holds that number; the first
  // measure of P1 gives no clef, and its entry gets treble, 0.
  EXPECT_EQ(score.document.Entries(1, 1, 0)[0].clef, 0);
  EXPECT_EQ(score.document.Entries(1, 2, 0)[0].clef, 1);
  EXPECT_EQ(score.document.Entries(2, 2, 0)[0].clef, 2);
}

TEST(ScoreRecordsTest, TranspositionWordsAndBarlineCodes) {
  struct Case {
    int diatonic, chromatic;
    int interval, alteration;  // as the word's fields read
  };
  // Each case lists the diatonic and chromatic steps, then the interval and alteration the word's
  // fields must read as; an octave down (-7, -12) alters nothing, while a step down of two
  // semitones (-1, -2) reads -1.
  const Case cases[] = {{0, 0, 0, 0},     {-1, -2, -1, -1}, {-5, -9, -5, -1},
                        {-7, -12, -7, 0}, {1, 2, 1, 0},     {-8, -14, -8, -1}};
  for (const Case& c : cases) {
    const std::uint16_t word = host::musicxml::TranspositionWord(c.diatonic, c.chromatic);
    // No transposition gives the word 0, without the 0x2000 bit the others carry.
    if (c.diatonic == 0 && c.chromatic == 0) {
      EXPECT_EQ(word, 0);
      continue;
    }
    EXPECT_NE(word & 0x2000, 0);
    EXPECT_EQ(static_cast<std::int8_t>(word & 0xFF), c.interval) << c.diatonic;
    // Moving bits 8 to 11 to the top of a signed byte and shifting back extends the 4-bit field's
    // sign, so 0xF reads -1.
    EXPECT_EQ(static_cast<std::int8_t>(((word >> 8) & 0x0F) << 4) >> 4, c.alteration) << c.diatonic;
  }
  // tick gets 0, the code that reads back as regular in the writing tests.
  EXPECT_EQ(host::musicxml::BarlineCode("light-light"), 1);
  EXPECT_EQ(host::musicxml::BarlineCode("none"), 6);
  EXPECT_EQ(host::musicxml::BarlineCode("tick"), 0);
}

}  // namespace

namespace {

// Sets a 16-bit field of a stored record.
void Set16(host::RecordStore& store, std::uint32_t tag, std::uint16_t item, std::size_t offset, int value) {
  // Copies the body out, patches the two bytes little-endian and stores it back; the record must
  // exist, as Find's result is dereferenced.
  std::string body = *store.Find(tag, NumberedKey(item));
  body[offset] = static_cast<char>(value & 0xFF);
  body[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  store.Put(tag, NumberedKey(item), body);
}

TEST(ScoreRecordsTest, ChangedBarlinesAndNamesAreWrittenBackAndReadAgain) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(kScore, "records.musicxml", score);
  host::RecordStore& store = score.document.Records();
  // Code 0 reads back as regular, and 1 << 4 puts code 1, light-light, in bits 4 to 7.
  Set16(store, quavix::kMeasureTag, 2, 10, 0);       // right barline of measure 2: regular
  Set16(store, quavix::kMeasureTag, 1, 16, 1 << 4);  // left barline of measure 1: light-light
  const std::string block = *store.Find(host::musicxml::kTextBlockTag, NumberedKey(1));
  // Block 1 is the clarinet's name block; its word at 0 numbers the raw text to replace, which
  // keeps the trailing NUL that names are stored with.
  store.Put(host::musicxml::kRawTextTag, NumberedKey(static_cast<std::uint16_t>(Field16(block, 0))),
            std::string("Flute & <Piccolo>") + '\0');
  const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, "records.musicxml");
  EXPECT_EQ(
      written.recordChanges,
      // The score numbers its measures from 0: lines name them as printed.
      (std::vector<std::string>{"measure 0 (index 1): left barline regular -> light-light",
                                "measure 1 (index 2): right barline light-heavy -> regular",
                                "staff 1: name \"Clarinet in B\xE2\x99\xAD\" -> \"Flute & <Piccolo>\""}));
  // The new name is escaped for XML when written, and the regular barline is written as its own
  // barline element.
  EXPECT_NE(written.Text().find("<part-name>Flute &amp; &lt;Piccolo&gt;</part-name>"), std::string::npos);
  EXPECT_NE(written.Text().find("<barline><bar-style>regular</bar-style></barline>"), std::string::npos);

  ImportedScore reread;
  host::musicxml::ReadMusicXml(written.Text(), "out", reread);
  const host::RecordStore& again = reread.document.Records();
  // The reread measure records must match the edited ones byte for byte, so the written text must
  // carry every changed field.
  for (std::uint16_t m : {1, 2}) {
    EXPECT_EQ(*again.Find(quavix::kMeasureTag, NumberedKey(m)),
              *store.Find(quavix::kMeasureTag, NumberedKey(m)))
        << "measure " << m;
  }
  EXPECT_EQ(*again.Find(host::musicxml::kRawTextTag, NumberedKey(1)),
            std::string("Flute & <Piccolo>") + '\0');
  // The new left barline went into both parts.
  EXPECT_EQ(reread.measures[0].parts.size(), 2u);
  for (const host::musicxml::PartMeasure& part : reread.measures[0].parts) {
    EXPECT_STREQ(part.element.child("barline").child_value("bar-style"), "light-light");
  }
}

// A changed key moves every part by as many fifths, in that measure only:
// the measure after it gets its old key back where the file would carry the
// new one on. The notes keep their steps from the tonic, as the host's do.
TEST(ScoreRecordsTest, AChangedKeyIsWrittenIntoEveryPartForItsMeasureOnly) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(kScore, "records.musicxml", score);
  // Word 0x0003 keeps major and raises the fifths from 2 to 3, one fifth up for every part in
  // measure 1.
  Set16(score.document.Records(), quavix::kMeasureTag, 1, 2, 0x0003);  // D major -> A major
  const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, "records.musicxml");
  EXPECT_EQ(written.recordChanges,
            std::vector<std::string>{"measure 0 (index 1): key 2 sharps major -> 3 sharps major"});
  ASSERT_EQ(written.changes.size(), 1u);
  // The single note change holds the C as it was before the key moved and the G it became after.
  EXPECT_EQ(host::musicxml::PitchNames(written.changes[0].before), std::vector<std::string>{"C4"});
  EXPECT_EQ(host::musicxml::PitchNames(written.changes[0].after), std::vector<std::string>{"G4"})
      << "a step below the tonic, natural";

  ImportedScore reread;
  host::musicxml::ReadMusicXml(written.Text(), "out", reread);
  struct Expected {
    int measure, part, fifths;
    bool minor;
  };
  // P2 had no key, so one fifth up gives 1 in measure 1; in measure 2 P1 keeps its own change to
  // one flat minor and P2 gets its old key of 0 back.
  for (const Expected e : {Expected{1, 0, 3, false}, Expected{1, 1, 1, false}, Expected{2, 0, -1, true},
                           Expected{2, 1, 0, false}}) {
    const host::musicxml::Key key = reread.measures[static_cast<std::size_t>(e.measure - 1)]
                                        .parts[static_cast<std::size_t>(e.part)]
                                        .startKey;
    EXPECT_EQ(key.fifths, e.fifths) << "measure " << e.measure << ", part " << e.part + 1;
    EXPECT_EQ(key.minor, e.minor) << "measure " << e.measure << ", part " << e.part + 1;
  }
  // Written again, nothing more changes: the records now agree with the file.
  EXPECT_EQ(*reread.document.Records().Find(quavix::kMeasureTag, NumberedKey(1)),
            *score.document.Records().Find(quavix::kMeasureTag, NumberedKey(1)));
  // Rewriting the reread score must give the same text, showing that no edit is applied twice.
  EXPECT_EQ(host::musicxml::WriteChanges(reread, "out").Text(), written.Text());
}

// Found by fuzzing: an element of the same name nested inside a measure
// was taken for its end, and a ">" in an attribute value for the end of a
// start tag.
TEST(ScoreRecordsTest, ElementsAreFoundWholeWhateverTheyHoldInside) {
  const std::string input =
      "<score-partwise><part-list><score-part id=\"P1\"><part-name>P</part-name></score-part></part-list>"
      "<part id=\"P1\"><measure number=\"1\" text=\"a>b\"><measure number=\"x\"></measure>"
      "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note></measure></part>"
      "</score-partwise>";
  ImportedScore score;
  host::musicxml::ReadMusicXml(input, "odd.musicxml", score);
  // The word at 10 is set to light-heavy and the word at 2 to one sharp, so the writer must add a
  // right barline and a key to measure 1.
  Set16(score.document.Records(), quavix::kMeasureTag, 1, 10, 2 << 4);
  Set16(score.document.Records(), quavix::kMeasureTag, 1, 2, 0x0001);
  const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, "odd.musicxml");
  // The key goes into new attributes right after the measure's own start tag, whose quoted > must
  // not end the tag, and before the nested measure element.
  EXPECT_NE(written.Text().find("<measure number=\"1\" text=\"a>b\"><attributes><key><fifths>1</fifths></key>"
                                "</attributes><measure number=\"x\"></measure>"),
            std::string::npos)
      << written.Text();
  // The barline lands after the note, before the outer measure's end tag, not the nested one's.
  EXPECT_NE(
      written.Text().find("</note><barline location=\"right\"><bar-style>light-heavy</bar-style></barline>"
                          "</measure></part>"),
      std::string::npos)
      << written.Text();
}

// A name's character data may come in pieces: in a CDATA section, around
// a comment. A new name replaces all of them, and the comment stays.
TEST(ScoreRecordsTest, ANameWrittenInPiecesIsReplacedWhole) {
  struct Case {
    std::string before, after;  // inside <part-name>
  };
  // A CDATA section is replaced along with the text, its <I> included; a comment inside the name
  // is kept after the new text; text split between CDATA and plain characters is replaced as one.
  const Case cases[] = {
      {"Violin", "Viola &amp; Cello"},
      {"<![CDATA[Violin <I>]]>", "Viola &amp; Cello"},
      {"Vio<!-- sic -->lin", "Viola &amp; Cello<!-- sic -->"},
      {"<![CDATA[Vio]]>lin", "Viola &amp; Cello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string part =
        "<part id=\"P1\"><measure><note><rest/><duration>1</duration></note></measure></part>";
    ImportedScore score;
    host::musicxml::ReadMusicXml("<score-partwise><part-list><score-part id=\"P1\"><part-name>" + c.before +
                                     "</part-name></score-part></part-list>" + part + "</score-partwise>",
                                 "names.musicxml", score);
    const std::string* block = score.document.Records().Find(host::musicxml::kTextBlockTag, NumberedKey(1));
    ASSERT_NE(block, nullptr);
    // Replaces the raw text the name's block numbers; the NUL ends the stored name.
    score.document.Records().Put(host::musicxml::kRawTextTag,
                                 NumberedKey(static_cast<std::uint16_t>(Field16(*block, 0))),
                                 std::string("Viola & Cello") + '\0');
    const std::string written = host::musicxml::WriteChanges(score, "names.musicxml").Text();
    EXPECT_EQ(written, "<score-partwise><part-list><score-part id=\"P1\"><part-name>" + c.after +
                           "</part-name></score-part></part-list>" + part + "</score-partwise>");
    ImportedScore reread;
    host::musicxml::ReadMusicXml(written, "out", reread);
    EXPECT_EQ(reread.staves[0].partName, "Viola & Cello");
  }
}

TEST(ScoreRecordsTest, RecordChangesMusicXmlCannotTakeAreClearErrors) {
  struct Case {
    // A captureless lambda converts to this function pointer; each one edits the freshly read
    // store in a way the writer must refuse.
    void (*change)(host::RecordStore&);
    std::string message;
  };
  const Case cases[] = {
      {[](host::RecordStore& store) { Set16(store, quavix::kMeasureTag, 1, 2, 0x0200); },
       "the command gave measure 1 a non-standard key (512)"},
      {[](host::RecordStore& store) { store.Erase(quavix::kMeasureTag, NumberedKey(2)); },
       "the command removed the record of measure 2"},
      {[](host::RecordStore& store) { Set16(store, quavix::kMeasureTag, 1, 10, 9 << 4); },
       "unknown barline code 9"},
      {[](host::RecordStore& store) { store.Put(host::musicxml::kRawTextTag, NumberedKey(1), "bad\x01"); },
       "a name that is not UTF-8 text"},
      // A surrogate is no character: UTF-8 has no form of it.
      {[](host::RecordStore& store) {
         store.Put(host::musicxml::kRawTextTag, NumberedKey(1), std::string("Viol\xED\xA0\x80n") + '\0');
       },
       "a name that is not UTF-8 text"},
  };
  // Each case starts from a fresh import, so one case's edit never reaches the next.
  for (const Case& c : cases) {
    ImportedScore score;
    host::musicxml::ReadMusicXml(kScore, "records.musicxml", score);
    c.change(score.document.Records());
    try {
      host::musicxml::WriteChanges(score, "records.musicxml");
      // Reached only when WriteChanges returns without throwing.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const host::musicxml::MusicXmlError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace

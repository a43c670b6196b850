#include "host/musicxml/MusicXmlReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/ScoreDump.h"
#include "interface/RecordTags.h"
#include "tests/musicxml/ChildCost.h"

namespace {

using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;
using host::musicxml::ReadMusicXml;

std::string Score(const std::string& parts, const std::string& partList = "<score-part id=\"P1\"/>") {
  return "<?xml version=\"1.0\"?>\n<score-partwise version=\"4.0\"><part-list>" + partList + "</part-list>" +
         parts + "</score-partwise>\n";
}

std::string Note(const std::string& pitch, int duration, const std::string& extra = "") {
  return "<note>" + extra.substr(0, extra.find('|')) + pitch + "<duration>" + std::to_string(duration) +
         "</duration>" + (extra.find('|') == std::string::npos ? "" : extra.substr(extra.find('|') + 1)) +
         "</note>";
}

std::string Pitch(char step, int octave, int alter = 0) {
  return std::string("<pitch><step>") + step + "</step>" +
         (alter != 0 ? "<alter>" + std::to_string(alter) + "</alter>" : "") + "<octave>" +
         std::to_string(octave) + "</octave></pitch>";
}

std::vector<short> Displacements(const EXENTRY& entry) {
  std::vector<short> result;
  for (int i = 0; i < entry.noteCount; ++i) result.push_back(entry.notes[i].displacement);
  return result;
}

TEST(MusicXmlReaderTest, ChordsRestsVoicesAndPositionsBecomeEntries) {
  // Two staves; divisions 2 per quarter. Staff 1 voice 1: a four-note chord
  // (half), a rest (quarter), a grace note before a quarter; voice 2 after a
  // backup, with a forward. Staff 2: one whole note.
  const std::string measure =
      "<measure number=\"1\"><attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
      "<staves>2</staves></attributes>" +
      Note(Pitch('C', 4), 4, "|<voice>1</voice><staff>1</staff>") +
      Note(Pitch('E', 4), 4, "<chord/>|<voice>1</voice><staff>1</staff>") +
      Note(Pitch('G', 4), 4, "<chord/>|<voice>1</voice><staff>1</staff>") +
      Note(Pitch('C', 5), 4, "<chord/>|<tie type=\"start\"/><voice>1</voice><staff>1</staff>") +
      Note("<rest/>", 2, "|<voice>1</voice><staff>1</staff>") + "<note><grace/>" + Pitch('D', 5) +
      "<voice>1</voice><staff>1</staff></note>" +
      Note(Pitch('C', 5), 2, "|<voice>1</voice><accidental>natural</accidental><staff>1</staff>") +
      "<backup><duration>8</duration></backup><forward><duration>4</duration></forward>" +
      Note(Pitch('A', 3), 4, "|<voice>2</voice><staff>1</staff>") +
      "<backup><duration>8</duration></backup>" +
      Note(Pitch('C', 3), 8, "|<voice>5</voice><staff>2</staff>") + "</measure>";
  ImportedScore score;
  ReadMusicXml(Score("<part id=\"P1\">" + measure + "</part>"), "test.musicxml", score);
  const host::Document& doc = score.document;
  ASSERT_EQ(doc.StaffCount(), 2);
  ASSERT_EQ(doc.MeasureCount(), 1);
  const auto& voice1 = doc.Entries(1, 1, 0);
  ASSERT_EQ(voice1.size(), 4u);
  EXPECT_EQ(Displacements(voice1[0]), (std::vector<short>{0, 2, 4, 7}));
  EXPECT_EQ(voice1[0].position, 0);
  EXPECT_EQ(voice1[0].duration, 2048);
  EXPECT_EQ(voice1[0].flags, quavix::entryflag::kNoteEntry);
  EXPECT_EQ(voice1[0].notes[3].flags, quavix::NoteIdBits(4) | quavix::noteflag::kTie);
  EXPECT_EQ(voice1[1].noteCount, 0);  // the rest
  EXPECT_EQ(voice1[1].position, 2048);
  EXPECT_EQ(Displacements(voice1[2]), (std::vector<short>{8}));  // the grace note, at the next note's onset
  EXPECT_EQ(voice1[2].position, 3072);
  EXPECT_EQ(voice1[2].duration, 0);
  EXPECT_EQ(voice1[3].position, 3072);
  EXPECT_EQ(voice1[3].notes[0].flags & quavix::noteflag::kAccidental, quavix::noteflag::kAccidental);
  const auto& voice2 = doc.Entries(1, 1, 1);
  ASSERT_EQ(voice2.size(), 1u);
  EXPECT_EQ(voice2[0].position, 2048);  // after the forward
  EXPECT_EQ(Displacements(voice2[0]), (std::vector<short>{-2}));
  ASSERT_EQ(doc.Entries(2, 1, 0).size(), 1u);  // voice 5 is staff 2's first voice
  EXPECT_EQ(Displacements(doc.Entries(2, 1, 0)[0]), (std::vector<short>{-7}));
  // Every entry knows the elements its notes came from.
  EXPECT_EQ(score.OriginOf(std::uint32_t{voice1[0].entryNumber})->notes.size(), 4u);
  EXPECT_TRUE(score.OriginOf(std::uint32_t{voice1[1].entryNumber})->notes.empty());
}

// The host keeps one key per measure, the first staff's, and spells every
// note from it: a staff in another key carries the difference in raise/lower.
TEST(MusicXmlReaderTest, PitchesCountFromTheMeasureKeyOnEveryStaff) {
  const std::string part =
      "<part id=\"P1\"><measure><attributes><divisions>1</divisions><key "
      "number=\"1\"><fifths>1</fifths></key>"
      "<key number=\"2\"><fifths>-3</fifths></key><staves>2</staves></attributes>" +
      Note(Pitch('F', 5, 1), 4, "|<staff>1</staff>") + Note(Pitch('E', 4, -1), 4, "|<staff>2</staff>") +
      "</measure><measure><attributes><key><fifths>2</fifths></key></attributes>" +
      Note(Pitch('D', 4), 4, "|<staff>1</staff>") + Note(Pitch('D', 4), 4, "|<staff>2</staff>") +
      "</measure></part>";
  ImportedScore score;
  ReadMusicXml(Score(part), "keys.musicxml", score);
  const auto& doc = score.document;
  EXPECT_EQ(doc.Entries(1, 1, 0)[0].notes[0].displacement, 6);  // F#5 in G: the seventh step
  EXPECT_EQ(doc.Entries(1, 1, 0)[0].notes[0].raiseLower, 0);
  EXPECT_EQ(doc.Entries(2, 1, 0)[0].notes[0].displacement, -2);  // Eb4 from G: E, lowered
  EXPECT_EQ(doc.Entries(2, 1, 0)[0].notes[0].raiseLower, -1);
  EXPECT_EQ(doc.Entries(1, 2, 0)[0].notes[0].displacement, 0);  // D4 in D, on both staves
  EXPECT_EQ(doc.Entries(2, 2, 0)[0].notes[0].displacement, 0);
}

TEST(MusicXmlReaderTest, ScoresItCannotReadAreClearErrors) {
  const auto voices = [](int count) {
    std::string notes;
    for (int v = 1; v <= count; ++v) {
      notes += Note(Pitch('C', 4), 4, "|<voice>" + std::to_string(v) + "</voice>");
      if (v < count) notes += "<backup><duration>4</duration></backup>";
    }
    return notes;
  };
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"<score-partwise><part id=\"P1\"><measure>\n<note>\n</part>", "bad.musicxml: malformed XML at line 3"},
      {"<score-timewise/>", "timewise MusicXML is not supported"},
      {"<html/>", "not a MusicXML score (the root element is <html>)"},
      {Score(""), "the score has no parts"},
      {Score("<part id=\"P1\"><measure/><measure/></part><part id=\"P2\"><measure/></part>"),
       "parts with different numbers of measures (part P1 has 2, part P2 has 1)"},
      // Five voices on a staff at once, after four.
      {Score("<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
             voices(4) + "</measure><measure number=\"2\">" + voices(5) + "</measure></part>"),
       "more than four voices on one staff in one measure: voices 1, 2, 3, 4 and 5 "
       "(part P1, measure 2, staff 1)"},
      // Found by fuzzing: values no score means, that overflowed the arithmetic.
      {Score("<part id=\"P1\"><measure>" + Note(Pitch('C', 2147483647), 1) + "</measure></part>"),
       "an octave outside 0 to 9 (part P1, measure 1, staff 1)"},
      {Score("<part id=\"P1\"><measure>" + Note(Pitch('C', 4, 100), 1) + "</measure></part>"),
       "an alteration beyond 12 semitones"},
      {Score("<part id=\"P1\"><measure><attributes><key><fifths>-2147483648</fifths></key></attributes>"
             "</measure></part>"),
       "a key of more than 128 flats or 127 sharps (part P1, measure 1)"},
      {Score("<part id=\"P1\"><measure>" + Note(Pitch('C', 4), 1, "|<staff>3</staff>") + "</measure></part>"),
       "a note on staff 3 of a part with 1 staves"},
      // Any transposition the host holds, not only the first.
      {Score("<part id=\"P1\"><measure><attributes><transpose><diatonic>1</diatonic><chromatic>2</chromatic>"
             "</transpose></attributes></measure><measure><attributes><transpose><diatonic>0</diatonic>"
             "<chromatic>0</chromatic><octave-change>30</octave-change></transpose></attributes></measure></"
             "part>"),
       "a transposition beyond the host's (part P1, measure 2)"},
      // Found by fuzzing the writer: notes it could not rewrite faithfully.
      {Score("<part id=\"P1\"><measure><note><pitch><step>C</step><octave>4</octave></pitch><rest/>"
             "<duration>1</duration></note></measure></part>"),
       "a note with more than one pitch, unpitched or rest (part P1, measure 1, staff 1)"},
      {Score("<part id=\"P1\"><measure><note><duration>1</duration></note></measure></part>"),
       "a note with neither pitch, unpitched nor rest"},
      {Score("<part id=\"P1\"><measure><note><pitch><step>C</step></pitch><duration>1</duration></note>"
             "</measure></part>"),
       "a pitch without a step or an octave"},
      {Score(
           "<part id=\"P1\"><measure><attributes><staves>99999999999</staves></attributes></measure></part>"),
       "part P1 has 99999999999 staves"},
  };
  for (const Case& c : cases) {
    ImportedScore score;
    try {
      ReadMusicXml(c.text, "bad.musicxml", score);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const MusicXmlError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  ImportedScore score;
  EXPECT_THROW(host::musicxml::ReadMusicXmlFile("/no/such/file.musicxml", score), MusicXmlError);
}

// A staff may use a different few of its voices in each measure: layers are
// given per measure, and a voice keeps its layer wherever that is free.
TEST(MusicXmlReaderTest, VoicesKeepTheirLayersFromMeasureToMeasure) {
  struct Voice {
    const char* name;
    int layer;
  };
  // By measure: staff 1 uses one voice at a time, as piano scores do; staff
  // 2 uses up to three at once.
  const std::vector<std::vector<Voice>> staves[] = {
      {{{"5", 0}}, {{"6", 1}}, {{"2", 2}}, {{"1", 3}}, {{"8", 0}}, {{"7", 1}}},
      {{{"11", 0}, {"12", 1}},             // the first layers in order of appearance
       {{"12", 1}},                        // 12 stays on layer 2 though layer 1 is free
       {{"15", 2}, {"16", 3}, {"12", 1}},  // newcomers take the layers never held
       {{"11", 0}, {"18", 1}, {"17", 2}},  // 11 comes back to its layer; the others take the oldest
       {{"16", 3}, {"15", 2}},             // 15 gets its layer back from 17, now away
       {{"11", 0}}},
  };
  const std::size_t measures = staves[0].size();
  std::string part = "<part id=\"P1\">";
  for (std::size_t m = 0; m < measures; ++m) {
    part += "<measure number=\"" + std::to_string(m + 1) + "\">";
    if (m == 0) part += "<attributes><divisions>1</divisions><staves>2</staves></attributes>";
    for (int staff = 1; staff <= 2; ++staff) {
      for (const Voice& voice : staves[staff - 1][m]) {
        part += Note(Pitch('C', 4), 4,
                     std::string("|<voice>") + voice.name + "</voice><staff>" + std::to_string(staff) +
                         "</staff>") +
                "<backup><duration>4</duration></backup>";
      }
    }
    part += "</measure>";
  }
  ImportedScore score;
  ReadMusicXml(Score(part + "</part>"), "voices.musicxml", score);
  for (int staff = 1; staff <= 2; ++staff) {
    for (std::size_t m = 0; m < measures; ++m) {
      const int measure = static_cast<int>(m) + 1;
      SCOPED_TRACE("staff " + std::to_string(staff) + ", measure " + std::to_string(measure));
      std::vector<std::string> expected(4), read(4);
      for (const Voice& voice : staves[staff - 1][m])
        expected[static_cast<std::size_t>(voice.layer)] = voice.name;
      for (int layer = 0; layer < 4; ++layer) {
        read[static_cast<std::size_t>(layer)] = score.VoiceRead(staff, measure, layer);
        // The layer holds the notes of its voice, and only those.
        const auto& entries = score.document.Entries(staff, measure, layer);
        ASSERT_EQ(entries.size(), expected[static_cast<std::size_t>(layer)].empty() ? 0u : 1u);
        if (!entries.empty()) {
          EXPECT_EQ(
              std::string(score.OriginOf(std::uint32_t{entries[0].entryNumber})->first.child_value("voice")),
              expected[static_cast<std::size_t>(layer)]);
        }
      }
      EXPECT_EQ(read, expected);
    }
  }
}

// A direction on a staff its part lacks (a pedal mark of a piano part cut to
// one staff) makes no record, is kept as written, and the user hears of it.
TEST(MusicXmlReaderTest, ADirectionOnAStaffThePartLacksIsKeptWithAWarning) {
  const std::string pedal =
      "<direction placement=\"below\"><direction-type><words>Ped.</words></direction-type>"
      "<staff>2</staff><sound damper-pedal=\"yes\" tempo=\"60\"/></direction>";
  const std::string dolce = "<direction><direction-type><words>dolce</words></direction-type></direction>";
  const std::string text =
      Score("<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
            Note(Pitch('C', 4), 4) + "</measure><measure number=\"2\">" + pedal + dolce +
            Note(Pitch('D', 4), 4) + "</measure><measure number=\"3\">" + Note(Pitch('E', 4), 2) + pedal +
            Note(Pitch('F', 4), 2) + "</measure></part>");
  ImportedScore score;
  ReadMusicXml(text, "pedal.musicxml", score);
  EXPECT_EQ(score.warnings, (std::vector<std::string>{
                                "pedal.musicxml: 2 directions on staff 2 of part P1, which has 1 staff, kept "
                                "as written without a record (first in measure 2)"}));
  int expressions = 0, midi = 0;
  score.document.Records().ForEach(quavix::tag::kExpression, [&](const host::RecordKey&, const std::string&) {
    return ++expressions > 0;
  });
  score.document.Records().ForEach(quavix::tag::kMidiExpression,
                                   [&](const host::RecordKey&, const std::string&) { return ++midi > 0; });
  EXPECT_EQ(expressions, 1);  // dolce
  EXPECT_EQ(midi, 0);         // nor the tempo of the direction's sound
  EXPECT_EQ(score.document.EntryCount(), 4u);

  // Written back with a note changed in each of its measures, it keeps them.
  for (int measure : {2, 3})
    const_cast<EXENTRY&>(score.document.Entries(1, measure, 0)[0]).notes[0].displacement += 1;
  const std::string written = host::musicxml::WriteChanges(score, "pedal.musicxml").Text();
  EXPECT_NE(written, text);
  std::size_t kept = 0;
  for (std::size_t at = written.find(pedal); at != std::string::npos; at = written.find(pedal, at + 1))
    ++kept;
  EXPECT_EQ(kept, 2u);
}

// Notes before a part's first <divisions> count in them, not in one
// division a quarter, in the measure that declares them or in a later one.
TEST(MusicXmlReaderTest, NotesBeforeThePartsFirstDivisionsCountInThem) {
  const std::string text =
      Score("<part id=\"P1\"><measure>" + Note(Pitch('C', 4), 2) +
                "<attributes><divisions>2</divisions></attributes>" + Note(Pitch('D', 4), 4) +
                "</measure><measure/></part>"
                "<part id=\"P2\"><measure>" +
                Note(Pitch('C', 4), 4) + Note(Pitch('D', 4), 8) +
                "</measure><measure><attributes><divisions>4</divisions></attributes>" +
                Note(Pitch('E', 4), 16) + "</measure></part>",
            "<score-part id=\"P1\"/><score-part id=\"P2\"/>");
  ImportedScore score;
  ReadMusicXml(text, "divisions.musicxml", score);
  struct Expected {
    int staff, measure;
    std::vector<std::pair<int, int>> entries;  // position, duration
  };
  const Expected expected[] = {
      {1, 1, {{0, 1024}, {1024, 2048}}},
      {2, 1, {{0, 1024}, {1024, 2048}}},
      {2, 2, {{0, 4096}}},
  };
  for (const Expected& cell : expected) {
    std::vector<std::pair<int, int>> read;
    for (const EXENTRY& entry : score.document.Entries(cell.staff, cell.measure, 0))
      read.emplace_back(entry.position, entry.duration);
    EXPECT_EQ(read, cell.entries) << "staff " << cell.staff << ", measure " << cell.measure;
  }
}

// Durations, onsets and measure lengths must fit the host's 32-bit EDU, and
// numbers that count things must be whole: nothing is wrapped or cut.
TEST(MusicXmlReaderTest, NumbersThatDoNotFitTheHostAreRefused) {
  const auto measures = [](const std::string& divisions, const std::string& second) {
    return Score("<part id=\"P1\"><measure><attributes><divisions>" + divisions +
                 "</divisions></attributes>" + Note(Pitch('C', 4), 1) + "</measure><measure>" + second +
                 "</measure></part>");
  };
  const auto chords = [](int count) {
    std::string notes;
    for (int c = 0; c < count; ++c) {
      notes += Note(Pitch('C', 4), 1);
      for (char step : {'E', 'G'}) notes += Note(Pitch(step, 4), 1, "<chord/>");
    }
    return notes;
  };
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {measures("1", Note(Pitch('C', 4), -1)), "a negative <duration> \"-1\" (part P1, measure 2)"},
      {measures("1", Note(Pitch('C', 4), 1) + "<backup><duration>-1</duration></backup>"),
       "a negative <duration> \"-1\" (part P1, measure 2)"},
      // 2^32 divisions of a quarter, 2^21 quarters: past 32 bits, and past 31.
      {measures("1", "<note>" + Pitch('C', 4) + "<duration>4294967296</duration></note>"),
       "a <duration> of \"4294967296\" divisions, longer than the host's 2147483647 EDU (part P1, measure "
       "2)"},
      {measures("1", Note(Pitch('C', 4), 2097152)), "a <duration> of \"2097152\" divisions, longer than"},
      {measures("1", "<forward><duration>1e400</duration></forward>"), "a <duration> of \"1e400\" divisions"},
      {measures("1e-300", ""), "a <duration> of \"1\" divisions, longer than the host's 2147483647 EDU"},
      // Four equal chords, the last two onsets past 2^31 EDU.
      {measures("1", "<forward><duration>2097150</duration></forward>" + chords(4)),
       "a measure longer than the host's 2147483647 EDU (part P1, measure 2)"},
      {measures("1",
                "<forward><duration>2097151</duration></forward><forward><duration>1</duration></forward>"),
       "a measure longer than the host's 2147483647 EDU (part P1, measure 2)"},
      {measures("1", "<note>" + Pitch('C', 4) + "<duration>1.5x</duration></note>"),
       "<duration> \"1.5x\" is not a number (part P1, measure 2)"},
      {measures("nan", ""), "<divisions> \"nan\" is not a number (part P1, measure 1)"},
      {measures("0", ""), "divisions must be positive (part P1, measure 1)"},
      {measures("1", Note(Pitch('C', 4), 1, "|<staff>1.5</staff>")),
       "<staff> \"1.5\" is not a whole number (part P1, measure 2)"},
      {measures("1", "<note><pitch><step>C</step><octave>4.5</octave></pitch><duration>1</duration></note>"),
       "<octave> \"4.5\" is not a whole number (part P1, measure 2)"},
      {measures("1", "<attributes><staves>2.0</staves></attributes>"), "part P1 has 2.0 staves"},
      // 7 x 999999999 octaves of diatonic steps overflowed 32 bits.
      {measures("1",
                "<attributes><transpose><diatonic>0</diatonic><chromatic>0</chromatic>"
                "<octave-change>999999999</octave-change></transpose></attributes>"),
       "a transposition beyond the host's (part P1, measure 2)"},
  };
  for (const Case& c : cases) {
    ImportedScore score;
    try {
      ReadMusicXml(c.text, "big.musicxml", score);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const MusicXmlError& error) {
      EXPECT_NE(std::string(error.what()).find("big.musicxml: " + c.message), std::string::npos)
          << error.what();
    }
  }
  // Right at the limits, everything reads: one EDU short of 2^31.
  ImportedScore score;
  ReadMusicXml(
      measures("1024", "<forward><duration>2147483646</duration></forward>" + Note(Pitch('C', 4), 1)),
      "edge.musicxml", score);
  EXPECT_EQ(score.document.Entries(1, 2, 0).at(0).position, 2147483646);
}

// Counts what is written to it, and keeps nothing.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t count = 0;

 protected:
  int overflow(int c) override {
    ++count;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    return n;
  }
};

// A small file may declare 32767 staves and as many measures: reading it,
// dumping it and saving its cells empty, as a command's walk does, cost what
// the file holds, not what it declares (which took minutes and gigabytes).
TEST(MusicXmlReaderTest, WorkAndMemoryFollowTheCellsAScoreHolds) {
  const auto declared = [](int measures) {
    std::string part =
        "<part id=\"P1\"><measure><attributes><divisions>1</divisions><staves>32767</staves>"
        "</attributes>" +
        Note(Pitch('C', 4), 4, "|<staff>32767</staff>") + "</measure>";
    for (int m = 2; m <= measures; ++m) part += "<measure/>";
    return Score(part + "</part>");
  };
  struct Case {
    std::string text;
    int walkedLayers;  // the layers of every cell saved empty
  };
  const Case cases[] = {{declared(100), 2}, {declared(32767), 0}};
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kMemoryBoundKb = 400 * 1024;  // the sanitizer keeps freed blocks for a while
#else
  constexpr long kMemoryBoundKb = 100 * 1024;
#endif
  // Transpositions of every staff, changing in every measure: each change
  // is a settings record on each staff, and there is a limit to those.
  std::string transposed =
      "<part id=\"P1\"><measure><attributes><staves>32767</staves></attributes></measure>";
  for (int m = 2; m <= 40; ++m) {
    transposed += "<measure><attributes><transpose><diatonic>" + std::to_string(-(m % 2)) +
                  "</diatonic><chromatic>" + std::to_string(-2 * (m % 2)) +
                  "</chromatic></transpose></attributes></measure>";
  }
  ImportedScore refused;
  try {
    ReadMusicXml(Score(transposed + "</part>"), "declared.musicxml", refused);
    ADD_FAILURE() << "no limit to staff settings";
  } catch (const MusicXmlError& error) {
    EXPECT_STREQ(error.what(),
                 "declared.musicxml: more transposition changes over the part's staves than the host holds "
                 "(part P1, measure 34)");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " bytes");
    const qxtest::ChildCost cost = qxtest::CostInChild(
        [&c] {
          ImportedScore score;
          ReadMusicXml(c.text, "declared.musicxml", score);
          CountingBuffer text, json;
          std::ostream textOut(&text), jsonOut(&json);
          host::musicxml::DumpText(score, textOut);
          host::musicxml::DumpJson(score, jsonOut);
          host::Document& doc = score.document;
          for (int layer = 0; layer < c.walkedLayers; ++layer) {
            for (int staff = 1; staff < doc.StaffCount(); ++staff) {  // the last staff holds the note
              for (int measure = 1; measure <= doc.MeasureCount(); ++measure)
                doc.StoreFrame(staff, measure, layer, nullptr, 0, nullptr, 0);
            }
          }
          return doc.StaffCount() == 32767 && doc.EntryCount() == 1 && text.count > 0 && json.count > 0;
        },
        120);
    EXPECT_TRUE(cost.succeeded);
    if (cost.measured) {
      EXPECT_LT(cost.memoryGrowthKb, kMemoryBoundKb);
      EXPECT_LT(cost.cpuSeconds, 60.0);
    }
  }
}

// Real scores written by others: every one reads, with entries in it.
TEST(MusicXmlReaderTest, EveryCorpusScoreReads) {
  const std::filesystem::path corpus = QX_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int files = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(corpus)) {
    if (file.path().extension() != ".xml" && file.path().extension() != ".musicxml") continue;
    SCOPED_TRACE(file.path().string());
    ImportedScore score;
    EXPECT_NO_THROW(host::musicxml::ReadMusicXmlFile(file.path().string(), score));
    EXPECT_GT(score.document.EntryCount(), 0u);
    ++files;
  }
  EXPECT_GE(files, 50);
}

// Our own example: close-position chords over a bass, a second voice on the
// lower staff, a key change.
TEST(MusicXmlReaderTest, TheExampleChoraleReads) {
  ImportedScore score;
  host::musicxml::ReadMusicXmlFile(QX_EXAMPLES_DIR "/scores/chorale.musicxml", score);
  const host::Document& doc = score.document;
  ASSERT_EQ(doc.StaffCount(), 2);
  ASSERT_EQ(doc.MeasureCount(), 16);
  int fourNoteChords = 0, lowerStaffSecondVoice = 0;
  for (int measure = 1; measure <= 16; ++measure) {
    for (const EXENTRY& entry : doc.Entries(1, measure, 0)) fourNoteChords += entry.noteCount == 4 ? 1 : 0;
    lowerStaffSecondVoice += static_cast<int>(doc.Entries(2, measure, 1).size());
  }
  EXPECT_EQ(fourNoteChords, 40);
  EXPECT_GT(lowerStaffSecondVoice, 0);
  // The key changes to D major in measure 9: D4 there is the tonic.
  EXPECT_EQ(score.OriginOf(std::uint32_t{doc.Entries(1, 9, 0)[0].entryNumber})->key.fifths, 2);
}

}  // namespace

// Articulations and expression texts a command changed, written back into
// the score's own bytes; every other change of a marking is refused.
#include "host/musicxml/MarkingWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlWriter.h"
#include "interface/PreferenceRecords.h"
#include "tests/musicxml/MarkingRecords.h"
#include "tests/musicxml/ScoreEdits.h"

namespace {

using host::NumberedKey;
using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;
using host::musicxml::ReadMusicXml;
using host::musicxml::WriteChanges;
namespace tag = quavix::tag;

// Articulation definition numbers as the test stores them in an entry's records; the cases show
// the mark each becomes, such as kStaccato written as <staccato/> and kFermata as <fermata/>
// inside notations.
constexpr int kAccent = 1, kStaccato = 3, kTenuto = 4, kFermata = 17;

// One part of one measure, divisions 1, holding the given notes and
// directions.
std::string OneMeasure(const std::string& content) {
  // Every case's before and after go through this same frame, so comparing whole texts also checks
  // that the writer leaves the declaration, the part list, the attributes and all whitespace byte
  // for byte.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n"
         "  <part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list>\n"
         "  <part id=\"P1\"><measure number=\"1\">\n"
         "    <attributes><divisions>1</divisions></attributes>\n" +
         content + "  </measure></part>\n</score-partwise>\n";
}

std::string Note(const std::string& inside) {
  // The inside text goes after the duration, where type, notations and lyric follow in MusicXML's
  // order; with divisions 1, a duration of 1 is one beat.
  return "    <note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>" + inside +
         "</note>\n";
}

// Each case reads its measure, replaces the first entry's articulation records, writes, and
// expects exactly the after text, one change line, and a reread that gives back the same
// definitions.
TEST(MarkingWriterTest, ArticulationsAddedAndRemovedRewriteOnlyTheirMarks) {
  // Left open on purpose: each case appends that note's notations and its closing tag.
  const std::string chordNote =
      "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration>";
  struct Case {
    std::string summary;
    std::string before, after;       // the measure's notes
    std::vector<int> articulations;  // of the first entry, now
  };
  // Marks already written keep their place and new ones follow them: {kTenuto, kAccent} gives
  // <accent/><tenuto/>. A chord is one entry, so a removed fermata leaves every note of it, while
  // the kept tenuto stays only on the note that had it. A mark with no host definition is neither
  // read as a record nor removed.
  const Case cases[] = {
      {"added to a note without notations: before its lyric",
       Note("<type>quarter</type><lyric><text>la</text></lyric>"),
       Note("<type>quarter</type><notations><articulations><staccato/></articulations></notations>"
            "<lyric><text>la</text></lyric>"),
       {kStaccato}},
      {"added beside a slur: articulations and a fermata at the end of the notations",
       Note("<notations><slur type=\"start\"/></notations>"),
       Note(
           "<notations><slur type=\"start\"/><articulations><accent/></articulations><fermata/></notations>"),
       {kAccent, kFermata}},
      {"added to the marks there are",
       Note("<notations>\n      <articulations><accent/></articulations>\n    </notations>"),
       Note("<notations>\n      <articulations><accent/><tenuto/></articulations>\n    </notations>"),
       {kTenuto, kAccent}},
      {"into notations written empty",
       Note("<notations/>"),
       Note("<notations><articulations><accent/></articulations></notations>"),
       {kAccent}},
      {"the only one removed: what held it goes too",
       Note("<type>quarter</type>\n      <notations>\n        <articulations>\n          <accent/>\n"
            "        </articulations>\n      </notations>"),
       Note("<type>quarter</type>"),
       {}},
      {"one of two removed",
       Note("<notations><articulations><accent/><staccato/></articulations></notations>"),
       Note("<notations><articulations><staccato/></articulations></notations>"),
       {kStaccato}},
      {"one replaced by another: the articulations stay for the new one",
       Note("<notations><tied type=\"start\"/><articulations><accent/></articulations></notations>"),
       Note("<notations><tied type=\"start\"/><articulations><staccato/></articulations></notations>"),
       {kStaccato}},
      {"removed from every note of a chord that carries it",
       Note("<notations><fermata/></notations>") + "    " + chordNote +
           "<notations><fermata "
           "type=\"inverted\"/><articulations><tenuto/></articulations></notations></note>\n",
       Note("") + "    " + chordNote +
           "<notations><articulations><tenuto/></articulations></notations></note>\n",
       {kTenuto}},
      {"a mark the host has no definition for stays",
       Note("<notations><articulations><other-articulation>x</other-articulation><accent/></articulations>"
            "</notations>"),
       Note("<notations><articulations><other-articulation>x</other-articulation></articulations></"
            "notations>"),
       {}},
      {"a fermata on a rest",
       "    <note><rest/><duration>1</duration></note>\n",
       "    <note><rest/><duration>1</duration><notations><fermata/></notations></note>\n",
       {kFermata}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ImportedScore score;
    ReadMusicXml(OneMeasure(c.before), "in", score);
    // Taken as the entry that the case's first note or chord became; every case has one part with
    // one measure.
    const std::uint32_t entry = score.document.Entries(1, 1, 0)[0].entryNumber;
    // All of the entry's incidents are erased from 0 up, then one record per definition is
    // written, so an empty list leaves the entry with no articulations.
    qxtest::SetArticulations(score.document.Records(), entry, c.articulations);
    // "in" is only the name that an error's text would begin with.
    const host::musicxml::WrittenScore written = WriteChanges(score, "in");
    EXPECT_EQ(written.Text(), OneMeasure(c.after));
    // Only the articulations changed, so exactly one change line, naming measure, staff and entry,
    // is expected.
    ASSERT_EQ(written.recordChanges.size(), 1u);
    EXPECT_EQ(written.recordChanges[0].find("measure 1, staff 1, entry 1: articulations "), 0u)
        << written.recordChanges[0];
    ImportedScore reread;
    ReadMusicXml(written.Text(), "out", reread);
    // Sorted on both sides because the reread follows the order of the written marks, which need
    // not be the order given: {kTenuto, kAccent} reads back as accent, then tenuto.
    std::vector<int> wanted = c.articulations,
                     found = qxtest::ArticulationsOf(reread.document.Records(), entry);
    std::sort(wanted.begin(), wanted.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, wanted);
  }
}

// Two directions share "cresc.", one written in two runs; a dynamics mark
// made of a mark and other dynamics.
const std::string kTexts = OneMeasure(
    "    <direction><direction-type><words "
    "font-style=\"italic\">cresc.</words></direction-type></direction>\n" +
    Note("") +
    "    <direction><direction-type><words>cre</words><words>sc.</words></direction-type></direction>\n"
    "    <direction><direction-type><dynamics>\n        <sf/><other-dynamics>z</other-dynamics>\n"
    "      </dynamics></direction-type></direction>\n" +
    Note(""));

void SetText(ImportedScore& score, std::uint16_t definition, const std::string& text) {
  // Texts are stored with their closing NUL, which ExpressionsOf expects; definitions are numbered
  // from 1 in the order of score.expressions.
  score.document.Records().Put(tag::kExpressionText, NumberedKey(definition), text + '\0');
}

// Definition 1 is "cresc.", used by two directions, one of which writes it in two runs: the whole
// new text goes into the first run and the later run is emptied. Definition 2 is the dynamics read
// as "sfz", and the whole dynamics element, its whitespace included, becomes <ff/>.
TEST(MarkingWriterTest, AChangedExpressionTextIsWrittenIntoEveryDirectionThatUsesIt) {
  ImportedScore score;
  ReadMusicXml(kTexts, "in", score);
  // Three directions but two definitions, since both directions that say "cresc." share one.
  ASSERT_EQ(score.expressions.size(), 2u);
  SetText(score, 1, "dim. & <rit>");
  SetText(score, 2, "ff");
  const host::musicxml::WrittenScore written = WriteChanges(score, "in");
  EXPECT_EQ(
      written.Text(),
      OneMeasure("    <direction><direction-type><words font-style=\"italic\">dim. &amp; &lt;rit&gt;</words>"
                 "</direction-type></direction>\n" +
                 Note("") +
                 "    <direction><direction-type><words>dim. &amp; &lt;rit&gt;</words><words></words>"
                 "</direction-type></direction>\n"
                 "    <direction><direction-type><dynamics><ff/></dynamics></direction-type></direction>\n" +
                 Note("")));
  // The change line counts the directions a shared text was written into, and it is given only
  // where there is more than one.
  EXPECT_EQ(
      written.recordChanges,
      (std::vector<std::string>{"expression definition 1: text \"cresc.\" -> \"dim. & <rit>\" (2 directions)",
                                "expression definition 2: text \"sfz\" -> \"ff\""}));
  ImportedScore reread;
  // The reread's expressions, followed through definition, text block and text, must match those
  // of the changed records, so the escaped "&" and "<" read back as themselves.
  ReadMusicXml(written.Text(), "out", reread);
  EXPECT_EQ(qxtest::ExpressionsOf(reread.document.Records(), 1),
            qxtest::ExpressionsOf(score.document.Records(), 1));

  // Texts MusicXML cannot take there.
  struct Case {
    std::uint16_t definition;
    std::string text, message;
  };
  // A dynamics text must be a mark MusicXML has. "\x01" is valid UTF-8 but no XML text, and
  // "\xED\xBF\xBF" is a low surrogate, which is no UTF-8 at all.
  for (const Case& c : {Case{2, "loud", "the text \"loud\", which is no dynamics mark MusicXML has"},
                        Case{1, "a\x01", "a text that is not UTF-8 text"},
                        Case{1, "a\xED\xBF\xBF", "a text that is not UTF-8 text"}}) {
    ImportedScore bad;
    // A fresh read for each case, so one bad text never stays in the records for the next case.
    ReadMusicXml(kTexts, "in", bad);
    SetText(bad, c.definition, c.text);
    try {
      WriteChanges(bad, "in");
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const MusicXmlError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Two staves in one part with a direction for both, a MIDI expression and
// an articulation.
const std::string kMarked =
    "<?xml version=\"1.0\"?>\n<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list>"
    "<part id=\"P1\"><measure><attributes><divisions>1</divisions><staves>2</staves></attributes>"
    "<direction><direction-type><words>dolce</words></direction-type><sound tempo=\"60\"/></direction>"
    "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>"
    "<notations><articulations><accent/></articulations></notations></note></measure></part></"
    "score-partwise>\n";

// Sets 16 bits of a stored record.
void Set16(host::RecordStore& store, std::uint32_t tagValue, const host::RecordKey& key, std::size_t offset,
           int value) {
  // Values are written low byte first: 7000 (0x1B58) becomes the bytes 0x58 and 0x1B. The record
  // must already exist, since Find's result is dereferenced.
  std::string body = *store.Find(tagValue, key);
  body[offset] = static_cast<char>(value & 0xFF);
  body[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  store.Put(tagValue, key, body);
}

// Each case changes a freshly read kMarked. A change MusicXML cannot hold must throw an error that
// names the file and says "the command" with the expected words. A change it does not show must be
// written back as kMarked, byte for byte.
TEST(MarkingWriterTest, ChangesOfMarkingsMusicXmlCannotHoldAreClearErrors) {
  using Store = host::RecordStore;
  struct Case {
    std::function<void(Store&)> change;
    std::string message;  // empty: written, nothing changes
  };
  const Case cases[] = {
      {[](Store& s) { s.Erase(tag::kExpression, NumberedKey(1)); },
       "removed an expression (measure 1, incident 0)"},
      {[](Store& s) { Set16(s, tag::kExpression, NumberedKey(1), 8, 2); },
       "changed an expression (measure 1"},
      {[](Store& s) {
         // A copy of incident 0 stored as incident 1, so the measure appears to gain a second
         // expression.
         s.Put(tag::kExpression, NumberedKey(1, 1), *s.Find(tag::kExpression, NumberedKey(1)));
       },
       "added an expression (measure 1, incident 1)"},
      {[](Store& s) { Set16(s, tag::kTextExpressionDef, NumberedKey(1), 2, 1); },
       "changed an expression definition (definition 1)"},
      {[](Store& s) { Set16(s, tag::kTextBlock, NumberedKey(1), 0, 9); },
       "changed the text block of an expression (text block 1)"},
      {[](Store& s) { s.Erase(tag::kExpressionText, NumberedKey(1)); },
       "removed the text of expression definition 1"},
      {[](Store& s) { Set16(s, tag::kStaffList1, NumberedKey(1, 1), 0, 5); },
       "changed a staff list (list 1, incident 1)"},
      {[](Store& s) { s.Put(tag::kStaffList2, NumberedKey(1), std::string(2, '\1')); },
       "added a staff list (list 1, incident 0)"},
      {[](Store& s) { Set16(s, tag::kMidiExpression, host::CellDetailKey(1, 1, 0), 6, 7000); },
       "changed a MIDI expression (staff 1, measure 1, incident 0)"},
      {[](Store& s) {
         // Staff 2's settings at position 0, copied to position 512 of the same measure, read as
         // new settings that begin part of the way through it.
         s.Put(tag::kCurrentStaffSpec, host::StaffPointKey(2, 1, 512),
               *s.Find(tag::kCurrentStaffSpec, host::StaffPointKey(2, 1, 0)));
       },
       "added the staff settings (staff 2, measure 1, position 512)"},
      {[](Store& s) { Set16(s, tag::kPage, NumberedKey(1), 8, 2); }, "changed a page (page 1)"},
      {[](Store& s) { Set16(s, quavix::prefs::OtherTag('1', '4'), NumberedKey(0xFFFE), 2, 1234); },
       "changed a document preference"},
      {[](Store& s) { Set16(s, tag::kStaff, NumberedKey(2), 20, 0x20FF); },
       "changed a staff's transposition or record (staff 2)"},
      {[](Store& s) { Set16(s, tag::kArticulationDef, NumberedKey(3), 10, 0x000B); },
       "changed an articulation definition (definition 3)"},
      {[](Store& s) { qxtest::SetArticulations(s, 1, {40}); },
       "gave entry 1 articulation definition 40, which is none of the host's"},
      {[](Store& s) { s.Put(tag::kArticulation, host::EntryDetailKey(1, 0), "ab"); },
       "stored an articulation of entry 1 of 2 bytes, which is no articulation record"},
      {[](Store& s) { qxtest::SetArticulations(s, 7, {kAccent}); },
       "gave articulations to entry 7, which the score does not have"},
      // What MusicXML does not show is no error.
      {[](Store& s) { Set16(s, tag::kArticulation, host::EntryDetailKey(1, 0), 4, 0x1234); }, ""},
      {[](Store& s) { Set16(s, tag::kStaff, NumberedKey(1), 40, 0x1234); }, ""},
      {[](Store& s) { s.Put(tag::kArticulationDef, NumberedKey(18), std::string(48, '\0')); }, ""},
  };
  // Some messages are only the start of the text, "changed an expression (measure 1" for one, so
  // they are looked for rather than compared in full.
  for (const Case& c : cases) {
    ImportedScore score;
    ReadMusicXml(kMarked, "marked.musicxml", score);
    c.change(score.document.Records());
    try {
      const host::musicxml::WrittenScore written = WriteChanges(score, "marked.musicxml");
      EXPECT_TRUE(c.message.empty()) << "no error for: " << c.message;
      EXPECT_EQ(written.Text(), kMarked);
    } catch (const MusicXmlError& error) {
      EXPECT_FALSE(c.message.empty()) << error.what();
      EXPECT_NE(std::string(error.what()).find("marked.musicxml: the command " + c.message),
                std::string::npos)
          << error.what();
    }
  }
}

// The kinds of every entry's articulations, by entry number.
std::vector<std::vector<int>> AllArticulations(const ImportedScore& score) {
  // Each entry's definitions are sorted, so that the order of the marks in the written text does
  // not count.
  std::vector<std::vector<int>> all;
  for (std::uint32_t entry = 1; entry <= score.origins.size(); ++entry) {
    std::vector<int> kinds = qxtest::ArticulationsOf(score.document.Records(), entry);
    std::sort(kinds.begin(), kinds.end());
    all.push_back(kinds);
  }
  return all;
}

// Every corpus score with notes, articulations and expression texts
// changed all over: what is written reads back as the document the changes
// left.
TEST(MarkingWriterTest, MarkingChangesOnEveryCorpusScoreReadBackAsTheRecords) {
  int scores = 0;
  for (const std::filesystem::path& path : qxtest::CorpusScores()) {
    SCOPED_TRACE(path.string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path.string(), score);
    qxtest::EditEntriesAllOver(score.document);
    host::RecordStore& store = score.document.Records();
    // Each entry in turn loses its first kind, gains one, or both.
    for (std::uint32_t entry = 1; entry <= score.origins.size(); ++entry) {
      std::vector<int> kinds = qxtest::ArticulationsOf(store, entry);
      const int added = static_cast<int>(entry % host::musicxml::kArticulationKindCount) + 1;
      if (!kinds.empty()) kinds.erase(kinds.begin());
      if ((kinds.empty() || entry % 2 == 0) && std::find(kinds.begin(), kinds.end(), added) == kinds.end())
        kinds.push_back(added);
      qxtest::SetArticulations(store, entry, kinds);
    }
    // Dynamics alternate between mf and p, so the new text always differs from the old and is a
    // mark MusicXML has. Words gain " & more", which the writer has to escape.
    for (std::size_t d = 0; d < score.expressions.size(); ++d) {
      const std::string& text = score.expressions[d].text;
      SetText(score, static_cast<std::uint16_t>(d + 1),
              score.expressions[d].category == quavix::textexpressioncategory::kDynamics
                  ? (text == "mf" ? "p" : "mf")
                  : text + " & more");
    }
    host::musicxml::WrittenScore written;
    try {
      written = WriteChanges(score, "out");
    } catch (const MusicXmlError& error) {
      // Only a pitch beyond MusicXML's octaves may stop the writer here.
      EXPECT_NE(std::string(error.what()).find("outside MusicXML's octaves"), std::string::npos)
          << error.what();
      // A score the writer refused is not counted and not read back.
      continue;
    }
    ++scores;
    ImportedScore reread;
    ReadMusicXml(written.Text(), "out", reread);
    // EditEntriesAllOver changed the notes too, so the pitches are compared along with the
    // markings.
    EXPECT_EQ(qxtest::PitchesOf(reread), qxtest::PitchesOf(score));
    EXPECT_EQ(AllArticulations(reread), AllArticulations(score));
    // Measures are numbered from 1, and the reread is compared with the records the changes left,
    // not with the score as first read.
    for (int m = 1; m <= score.document.MeasureCount(); ++m) {
      EXPECT_EQ(qxtest::ExpressionsOf(reread.document.Records(), m), qxtest::ExpressionsOf(store, m))
          << "measure " << m;
    }
    qxtest::KeepForSchemaCheck(path, written.Text());
  }
  // Requiring more than 40 written scores keeps an empty corpus, or a writer that refuses too
  // often, from passing unnoticed.
  EXPECT_GT(scores, 40);
}

}  // namespace

/*
 * Checks that WriteChanges puts an edited score back into its MusicXML text by rewriting only what
 * the edits touched. Each test reads text or a corpus file into an ImportedScore and edits
 * score.document in place, through const_cast on its entries or through the qxtest edit helpers.
 * It then calls WriteChanges and compares the written text, the list of changes, or what a second
 * ReadMusicXml of the written text holds. A score with no edits must come back byte for byte with
 * no changes. Edits the writer cannot express arrive as MusicXmlError, whose message the tests
 * match by substring.
 */
#include "host/musicxml/MusicXmlWriter.h"

#include "tests/musicxml/ScoreEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;
using host::musicxml::ReadMusicXml;
using host::musicxml::WriteChanges;

// One staff, one measure, in the given key: the notes as given, each a
// quarter on its own, with the file's own spacing and comments.
std::string OneMeasure(int fifths, const std::string& notes) {
  // The CRLF line ends, two-space indents and the comment make the byte-for-byte comparisons show
  // that the writer keeps the file's own bytes around what it rewrites. With divisions of 1, each
  // note's duration of 1 is one quarter.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- kept -->\r\n"
         "<score-partwise version=\"4.0\">\r\n  <part-list><score-part id=\"P1\"/></part-list>\r\n"
         "  <part id=\"P1\"><measure number=\"1\">\r\n"
         "    <attributes><divisions>1</divisions><key><fifths>" +
         std::to_string(fifths) + "</fifths></key></attributes>\r\n" + notes +
         "  </measure></part>\r\n</score-partwise>\r\n";
}

std::string PitchNote(const std::string& pitch) {
  // The argument goes between <pitch> and </pitch> as it stands, so a case decides exactly which
  // of step, alter and octave the element has.
  return "    <note><pitch>" + pitch + "</pitch><duration>1</duration></note>\r\n";
}

// score.text.Whole() is the text as read; the written text must equal it exactly and report no
// changes, on every file the corpus helper lists.
TEST(MusicXmlWriterTest, WithoutChangesEveryCorpusScoreIsWrittenByteForByte) {
  for (const std::filesystem::path& path : qxtest::CorpusScores()) {
    SCOPED_TRACE(path.string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path.string(), score);
    const host::musicxml::WrittenScore written = WriteChanges(score, "out");
    EXPECT_EQ(written.Text(), score.text.Whole());
    EXPECT_TRUE(written.changes.empty());
  }
}

// Found by fuzzing: a <chord/> note after a rest made the entry's notes and
// the elements they came from disagree, so an unchanged score was refused.
TEST(MusicXmlWriterTest, OddChordsAreWrittenBackUnchanged) {
  // Three chord marks the writer must pass through unchanged: a chord note after a rest, a rest
  // marked as chord after a note, and a chord mark on the measure's first note.
  for (const std::string& notes :
       {std::string("    <note><rest/><duration>1</duration></note>\r\n") +
            "    "
            "<note><chord/><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>\r\n",
        PitchNote("<step>C</step><octave>4</octave>") +
            "    <note><chord/><rest/><duration>1</duration></note>\r\n",
        std::string("    "
                    "<note><chord/><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></"
                    "note>\r\n")}) {
    const std::string input = OneMeasure(0, notes);
    ImportedScore score;
    ReadMusicXml(input, "in", score);
    const host::musicxml::WrittenScore written = WriteChanges(score, "in");
    EXPECT_EQ(written.Text(), input);
    EXPECT_TRUE(written.changes.empty());
  }
}

// Each case moves the only note and expects the output to differ from the input only in the
// pitch's children. A displacement change of 1 is one step up (C4 to D4, and B3 to C4, which
// carries into the octave), and -7 is an octave down. A raise-lower change of 1 adds
// <alter>1</alter>, while lowering F#4 writes <alter>0</alter> rather than dropping the element.
TEST(MusicXmlWriterTest, AChangedPitchRewritesOnlyItsWrittenStepAlterationAndOctave) {
  struct Case {
    int fifths;
    std::string pitch;       // as written in the file
    int displacementChange;  // applied to the host's note
    int raiseLowerChange;
    std::string writtenPitch;  // as the output must have it
    std::string summary;
  };
  const Case cases[] = {
      {1, "<step>B</step><alter>1</alter><octave>3</octave>", -7, 0,
       "<step>B</step><alter>1</alter><octave>2</octave>", "B#3 -> B#2"},
      {0, "<step>C</step><alter>-1</alter><octave>5</octave>", -7, 0,
       "<step>C</step><alter>-1</alter><octave>4</octave>", "Cb5 -> Cb4"},
      {-3, "<step>E</step><alter>-1</alter><octave>4</octave>", -7, 0,
       "<step>E</step><alter>-1</alter><octave>3</octave>", "Eb4 -> Eb3"},
      {0, "<step>C</step><octave>4</octave>", 1, 0, "<step>D</step><octave>4</octave>", "C4 -> D4"},
      {0, "<step>B</step><octave>3</octave>", 1, 0, "<step>C</step><octave>4</octave>", "B3 -> C4"},
      {0, "<step>F</step><octave>4</octave>", 0, 1, "<step>F</step><alter>1</alter><octave>4</octave>",
       "F4 -> F#4"},
      {2, "<step>F</step><alter>1</alter><octave>4</octave>", 0, -1,
       "<step>F</step><alter>0</alter><octave>4</octave>", "F#4 -> F4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const std::string input = OneMeasure(c.fifths, PitchNote(c.pitch));
    ImportedScore score;
    ReadMusicXml(input, "in", score);
    // Entries(1, 1, 0)[0] is the measure's only entry; casting away const edits it inside
    // score.document, so the WriteChanges call below sees the edit.
    EXENTRY& entry = const_cast<EXENTRY&>(score.document.Entries(1, 1, 0)[0]);
    // The sum is an int; the cast brings it back to the field's 16-bit type.
    entry.notes[0].displacement =
        static_cast<std::int16_t>(entry.notes[0].displacement + c.displacementChange);
    entry.notes[0].raiseLower = static_cast<std::int16_t>(entry.notes[0].raiseLower + c.raiseLowerChange);
    const host::musicxml::WrittenScore written = WriteChanges(score, "in");
    EXPECT_EQ(written.Text(), OneMeasure(c.fifths, PitchNote(c.writtenPitch)));
    // One edited entry gives exactly one change; before[0] and after[0] are the first note's
    // pitches, which the summary spells in scientific pitch.
    ASSERT_EQ(written.changes.size(), 1u);
    EXPECT_EQ(host::musicxml::ScientificPitch(written.changes[0].before[0]) + " -> " +
                  host::musicxml::ScientificPitch(written.changes[0].after[0]),
              c.summary);
  }
}

// Each case edits a freshly read measure of C0 and then a rest, and expects a MusicXmlError
// containing its text. C0 moved down seven steps is C-1, below octave 0. Shifting the rest or
// doubling the note's duration is refused, and the third message is only a prefix, so its location
// goes unchecked. The last case adds an entry at layer index 1, which the message calls layer 2.
TEST(MusicXmlWriterTest, ChangesItCannotWriteAreClearErrors) {
  const std::string input = OneMeasure(0, PitchNote("<step>C</step><octave>0</octave>") +
                                              "    <note><rest/><duration>1</duration></note>\r\n");
  struct Case {
    void (*change)(host::Document&);
    std::string message;
  };
  const Case cases[] = {
      {[](host::Document& d) { const_cast<EXENTRY&>(d.Entries(1, 1, 0)[0]).notes[0].displacement -= 7; },
       "a note moved to C-1, outside MusicXML's octaves 0 to 9 (measure 1, staff 1, layer 1)"},
      {[](host::Document& d) { const_cast<EXENTRY&>(d.Entries(1, 1, 0)[1]).position += 1; },
       "moved an entry or changed its duration, which cannot be written to MusicXML (measure 1, staff 1, "
       "layer 1)"},
      {[](host::Document& d) { const_cast<EXENTRY&>(d.Entries(1, 1, 0)[0]).duration *= 2; },
       "moved an entry or changed its duration"},
      {[](host::Document& d) {
         EXENTRY low{};
         // The second value of a new note is its displacement in steps from C4, as the cases
         // further down show (0 is C4, 2 is E4); -40 is five octaves and five steps down, E-2.
         qxtest::SetNotes(low, {{1, -40, 0}});
         low.duration = 1024;
         d.AddEntry(1, 1, 1, low);
       },
       "a note added at E-2, outside MusicXML's octaves 0 to 9 (measure 1, staff 1, layer 2)"},
  };
  for (const Case& c : cases) {
    ImportedScore score;
    ReadMusicXml(input, "in.musicxml", score);
    c.change(score.document);
    try {
      WriteChanges(score, "in.musicxml");
      // Reached only when WriteChanges returned instead of throwing.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const MusicXmlError& error) {
      // A substring match, so the message may carry more text around it; the whole message is
      // printed on failure.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// A chord whose first note carries what belongs to it alone, and a rest.
const std::string kChordNotes[] = {
    "<note id=\"n1\"><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>"
    "<tie type=\"start\"/><voice>1</voice><type>quarter</type><accidental>natural</accidental>"
    "<notations><tied type=\"start\"/><fermata/></notations><lyric><text>la</text></lyric></note>",
    "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration>"
    "<voice>1</voice><type>quarter</type></note>",
    "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration>"
    "<voice>1</voice><type>quarter</type></note>",
};
// A plain quarter rest in voice 1; it follows the chord in the test measure and is the entry one
// case turns into notes.
const std::string kRest = "<note><rest/><duration>1</duration><voice>1</voice><type>quarter</type></note>";

// Each note gets the four-space indent and CRLF of PitchNote, so a measure built from expected
// notes compares byte for byte with the writer's output.
std::string Lines(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += "    " + note + "\r\n";
  return text;
}

using qxtest::NewNote;
using qxtest::SetNotes;

// Entry 0 is the chord C4 E4 G4, whose first element alone has the id, tie, accidental, fermata
// and lyric; entry 1 is the rest. In the new notes the second value is the displacement from C4
// and the third the raise-lower. As the outputs show, a removed first note hands the chord to E4,
// which loses <chord/> and keeps only the fermata. An added note is written last with just chord,
// pitch, duration, voice and type. A rest made from the chord keeps its id, fermata and lyric.
TEST(MusicXmlWriterTest, NotesAddedRemovedOrTurnedIntoRestsRewriteOnlyTheirElements) {
  const std::string input = OneMeasure(0, Lines({kChordNotes[0], kChordNotes[1], kChordNotes[2], kRest}));
  const std::string copyOfFirst =
      "<note><chord/><pitch><step>B</step><octave>4</octave></pitch><duration>1</duration>"
      "<voice>1</voice><type>quarter</type></note>";
  struct Case {
    std::string summary;
    int entry;  // 0 the chord, 1 the rest
    std::vector<NewNote> notes;
    std::vector<std::string> output;  // the notes of the written measure
  };
  const Case cases[] = {
      {"a chord note removed", 0, {{1, 0, 0}, {3, 4, 0}}, {kChordNotes[0], kChordNotes[2], kRest}},
      {"the first note removed: the next one begins the chord, and the entry keeps its fermata",
       0,
       {{2, 2, 0}, {3, 4, 0}},
       {"<note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration>"
        "<voice>1</voice><type>quarter</type><notations><fermata/></notations></note>",
        kChordNotes[2], kRest}},
      {"a note added: a copy of the first without what is its own",
       0,
       {{1, 0, 0}, {2, 2, 0}, {3, 4, 0}, {4, 6, 0}},
       {kChordNotes[0], kChordNotes[1], kChordNotes[2], copyOfFirst, kRest}},
      {"notes turned into a rest",
       0,
       {},
       {"<note id=\"n1\"><rest/><duration>1</duration><voice>1</voice><type>quarter</type>"
        "<notations><fermata/></notations><lyric><text>la</text></lyric></note>",
        kRest}},
      {"a rest turned into notes",
       1,
       {{1, 8, 0}, {2, 10, 0}},
       {kChordNotes[0], kChordNotes[1], kChordNotes[2],
        "<note><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
        "<type>quarter</type></note>",
        "<note><chord/><pitch><step>F</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
        "<type>quarter</type></note>"}},
      {"every note replaced: the first element takes the first new note",
       0,
       {{7, -2, 0}, {8, 3, 1}},
       {"<note id=\"n1\"><pitch><step>A</step><octave>3</octave></pitch><duration>1</duration>"
        "<tie type=\"start\"/><voice>1</voice><type>quarter</type><accidental>natural</accidental>"
        "<notations><tied type=\"start\"/><fermata/></notations><lyric><text>la</text></lyric></note>",
        "<note><chord/><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</duration>"
        "<voice>1</voice><type>quarter</type></note>",
        kRest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ImportedScore score;
    ReadMusicXml(input, "in", score);
    // SetNotes replaces the chosen entry's notes with the case's list; an empty list makes the
    // entry a rest.
    SetNotes(const_cast<EXENTRY&>(score.document.Entries(1, 1, 0)[static_cast<std::size_t>(c.entry)]),
             c.notes);
    const host::musicxml::WrittenScore written = WriteChanges(score, "in");
    EXPECT_EQ(written.Text(), OneMeasure(0, Lines(c.output)));
    ASSERT_EQ(written.changes.size(), 1u);
    // The file written reads back as the document the command left.
    ImportedScore reread;
    // Reading the output again must give the edited entry exactly the new notes, in order, at the
    // pitches the change records as after.
    ReadMusicXml(written.Text(), "out", reread);
    const EXENTRY& entry = reread.document.Entries(1, 1, 0)[static_cast<std::size_t>(c.entry)];
    ASSERT_EQ(entry.noteCount, static_cast<int>(c.notes.size()));
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      // ToWrittenPitch turns the reread note's displacement and raise-lower into a written pitch,
      // so both sides compare as scientific pitch text.
      EXPECT_EQ(host::musicxml::ScientificPitch(host::musicxml::ToWrittenPitch(
                    {entry.notes[i].displacement, entry.notes[i].raiseLower}, {})),
                host::musicxml::ScientificPitch(written.changes[0].after[i]));
    }
  }
}

// Every corpus score with notes removed and added, notes turned into rests
// and rests into notes all over: what is written reads back as the document
// the changes left.
TEST(MusicXmlWriterTest, StructuralChangesOnEveryCorpusScoreReadBackAsTheDocument) {
  // EditEntriesAllOver returns how many entries it changed, and the writer must report one change
  // for each. The pitches of the reread text must match those of the edited document, and each
  // written text is passed to KeepForSchemaCheck with its corpus path.
  for (const std::filesystem::path& path : qxtest::CorpusScores()) {
    SCOPED_TRACE(path.string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path.string(), score);
    const int changed = qxtest::EditEntriesAllOver(score.document);
    host::musicxml::WrittenScore written;
    try {
      written = WriteChanges(score, "out");
    } catch (const MusicXmlError& error) {
      // Only a pitch beyond MusicXML's octaves may stop the writer here.
      EXPECT_NE(std::string(error.what()).find("outside MusicXML's octaves"), std::string::npos)
          << error.what();
      // A refused score has no written text to compare.
      continue;
    }
    EXPECT_EQ(static_cast<int>(written.changes.size()), changed);
    ImportedScore reread;
    ReadMusicXml(written.Text(), "out", reread);
    EXPECT_EQ(qxtest::PitchesOf(reread), qxtest::PitchesOf(score));
    qxtest::KeepForSchemaCheck(path, written.Text());
  }
}

// Every corpus score with keys and barlines changed all over: what is
// written reads back with the changed records.
TEST(MusicXmlWriterTest, KeyAndBarlineChangesOnEveryCorpusScoreReadBackAsTheRecords) {
  // EditMeasuresAllOver edits the document's measure records and returns how many it changed, so a
  // score it leaves untouched is skipped. The reread score's measure records must equal the edited
  // ones.
  for (const std::filesystem::path& path : qxtest::CorpusScores()) {
    SCOPED_TRACE(path.string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path.string(), score);
    if (qxtest::EditMeasuresAllOver(score.document.Records(), score.document.MeasureCount()) == 0) continue;
    const host::musicxml::WrittenScore written = WriteChanges(score, "out");
    ImportedScore reread;
    ReadMusicXml(written.Text(), "out", reread);
    EXPECT_EQ(qxtest::MeasureRecordsOf(reread), qxtest::MeasureRecordsOf(score));
  }
}

}  // namespace

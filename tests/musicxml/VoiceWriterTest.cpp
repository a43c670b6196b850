#include "host/musicxml/VoiceWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/ScoreMarkings.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"
#include "tests/musicxml/ScoreEdits.h"

namespace {

using host::musicxml::ImportedScore;
using host::musicxml::NoteValueOf;
using host::musicxml::ReadMusicXml;
using host::musicxml::WriteChanges;

TEST(VoiceWriterTest, NoteValuesFollowFromDurations) {
  struct Case {
    std::int32_t duration;
    int preferredActual, preferredNormal;
    bool found;
    std::string type;
    int dots, actual, normal;
  };
  const Case cases[] = {
      {1024, 0, 0, true, "quarter", 0, 1, 1}, {1536, 0, 0, true, "quarter", 1, 1, 1},
      {1792, 0, 0, true, "quarter", 2, 1, 1}, {6144, 0, 0, true, "whole", 1, 1, 1},
      {341, 0, 0, true, "eighth", 0, 3, 2},   // a triplet eighth, rounded as the reader rounds it
      {683, 0, 0, true, "quarter", 0, 3, 2},  // a triplet quarter
      {205, 0, 0, true, "16th", 0, 5, 4},     {205, 5, 4, true, "16th", 0, 5, 4},
      {1024, 3, 2, true, "quarter", 0, 1, 1},  // plain values come before a preferred ratio
      {1536, 0, 0, true, "quarter", 1, 1, 1},  // a dotted value before a duplet
      {8192, 0, 0, true, "breve", 0, 1, 1},   {1000, 0, 0, false, "", 0, 1, 1},
      {0, 0, 0, false, "", 0, 1, 1},          {-1024, 0, 0, false, "", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    const host::musicxml::NoteValue value = NoteValueOf(c.duration, c.preferredActual, c.preferredNormal);
    EXPECT_EQ(value.found, c.found);
    if (!c.found) continue;
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.dots, c.dots);
    EXPECT_EQ(value.actual, c.actual);
    EXPECT_EQ(value.normal, c.normal);
  }
}

// Two staves of one part, in G; the first staff has one voice of a C5
// quarter, a D5 quarter and a half rest.
std::string TwoStaves() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<score-partwise version=\"4.0\">\n  <part-list><score-part id=\"P1\"/></part-list>\n"
         "  <part id=\"P1\">\n    <measure number=\"1\">\n"
         "      "
         "<attributes><divisions>2</divisions><key><fifths>1</fifths></key><staves>2</staves></attributes>\n"
         "      <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
         "<staff>1</staff></note>\n"
         "      <note><pitch><step>D</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
         "<staff>1</staff></note>\n"
         "      <note><rest/><duration>4</duration><voice>1</voice><staff>1</staff></note>\n"
         "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n"
         "    </measure>\n  </part>\n</score-partwise>\n";
}

TEST(VoiceWriterTest, RemovedEntriesLeaveForwardsAndAddedOnesFormANewVoice) {
  ImportedScore score;
  ReadMusicXml(TwoStaves(), "in", score);
  host::Document& doc = score.document;
  qxtest::RemoveEntry(doc, 1, 1, 0, 1);  // the D5
  // A dotted-quarter F#5 at the second beat and a triplet eighth B4 after it,
  // in a second layer, tied, with its accidental shown.
  EXENTRY added{};
  qxtest::SetNotes(added, {{1, 6, 0}});
  added.position = 1024;
  added.duration = 1536;
  added.notes[0].flags |= quavix::noteflag::kTie | quavix::noteflag::kAccidental;
  doc.AddEntry(1, 1, 1, added);
  // It has a staccato and a fermata.
  for (const char* kind : {"staccato", "fermata"}) {
    EDTArticulation articulation{};
    articulation.definition = static_cast<std::uint16_t>(host::musicxml::ArticulationDefinition(kind));
    const auto incident = static_cast<std::uint16_t>(kind[0] == 'f');
    doc.Records().Put(quavix::tag::kArticulation,
                      host::EntryDetailKey(doc.Entries(1, 1, 1)[0].entryNumber, incident),
                      host::musicxml::BytesOf(articulation));
  }
  qxtest::SetNotes(added, {{1, 2, 0}, {2, 4, 0}});
  added.position = 2560;
  added.duration = 341;
  doc.AddEntry(1, 1, 1, added);

  const host::musicxml::WrittenScore written = WriteChanges(score, "in");
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<score-partwise version=\"4.0\">\n  <part-list><score-part id=\"P1\"/></part-list>\n"
      "  <part id=\"P1\">\n    <measure number=\"1\">\n"
      "      "
      "<attributes><divisions>2</divisions><key><fifths>1</fifths></key><staves>2</staves></attributes>\n"
      "      <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
      "<staff>1</staff></note>\n"
      "      <forward><duration>2</duration><voice>1</voice><staff>1</staff></forward>\n"
      "      <note><rest/><duration>4</duration><voice>1</voice><staff>1</staff></note>\n"
      "      <backup><duration>8</duration></backup>\n"
      "      <forward><duration>2</duration><voice>2</voice><staff>1</staff></forward>\n"
      "      <note><pitch><step>F</step><alter>1</alter><octave>5</octave></pitch><duration>3</duration>"
      "<tie type=\"start\"/><voice>2</voice><type>quarter</type><dot/><accidental>sharp</accidental>"
      "<staff>1</staff><notations><tied type=\"start\"/><articulations><staccato/></articulations><fermata/>"
      "</notations></note>\n"
      "      "
      "<note><pitch><step>B</step><octave>4</octave></pitch><duration>0.666667</duration><voice>2</voice>"
      "<type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
      "</time-modification><staff>1</staff></note>\n"
      "      <note><chord/><pitch><step>D</step><octave>5</octave></pitch><duration>0.666667</duration>"
      "<voice>2</voice><type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2"
      "</normal-notes></time-modification><staff>1</staff></note>\n"
      "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n"
      "    </measure>\n  </part>\n</score-partwise>\n";
  EXPECT_EQ(written.Text(), expected);
  ASSERT_EQ(written.changes.size(), 3u);
  EXPECT_EQ(written.changes[0].kind, host::musicxml::EntryChange::Kind::kRemoved);
  EXPECT_EQ(host::musicxml::PitchNames(written.changes[0].before), (std::vector<std::string>{"D5"}));
  EXPECT_EQ(written.changes[2].kind, host::musicxml::EntryChange::Kind::kAdded);
  EXPECT_EQ(host::musicxml::PitchNames(written.changes[2].after), (std::vector<std::string>{"B4", "D5"}));

  // Read back, the new voice is the staff's second layer, at the same onsets.
  ImportedScore reread;
  ReadMusicXml(written.Text(), "out", reread);
  EXPECT_EQ(qxtest::StaffMeasuresOf(reread), qxtest::StaffMeasuresOf(score));
  ASSERT_EQ(reread.document.Entries(1, 1, 1).size(), 2u);
  EXPECT_EQ(reread.document.Entries(1, 1, 1)[1].position, 2560);
  const std::string* staccato = reread.document.Records().Find(
      quavix::tag::kArticulation, host::EntryDetailKey(reread.document.Entries(1, 1, 1)[0].entryNumber, 0));
  ASSERT_NE(staccato, nullptr);
  EXPECT_NE(reread.document.Records().Find(
                quavix::tag::kArticulation,
                host::EntryDetailKey(reread.document.Entries(1, 1, 1)[0].entryNumber, 1)),
            nullptr);
}

// Voices change layers from measure to measure: an entry added to a layer is
// written in the voice read for that layer in its measure; else in the
// voice the layer held last, while that voice kept to it and the part's
// measure leaves it free; else in a new voice, the same in every measure.
// A rest in a chord belongs to the chord's entry without being a note of
// it. When the entry's first element goes, the rest must go too: left
// behind, it would read back as an entry of its own and move the voice's
// later onsets.
TEST(VoiceWriterTest, ARestInAChordGoesWithTheElementThatBeganTheChord) {
  const std::string score =
      "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>"
      "<attributes><divisions>1</divisions></attributes>"
      "<note><pitch><step>A</step><octave>4</octave></pitch><duration>1</duration></note>"
      "<direction><direction-type><segno/></direction-type></direction>"
      "<note><chord/><rest/><duration>1</duration></note>"
      "<note><chord/><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration></note>"
      "<note><rest/><duration>2</duration></note>"
      "</measure></part></score-partwise>";
  struct Case {
    const char* edit;
    void (*apply)(host::Document& doc);
  };
  const Case cases[] = {
      {"the entry removed", [](host::Document& doc) { qxtest::RemoveEntry(doc, 1, 1, 0, 0); }},
      {"its first note removed, the next one begins it",
       [](host::Document& doc) {
         auto& entry = const_cast<EXENTRY&>(doc.Entries(1, 1, 0)[0]);
         qxtest::SetNotes(entry, {{2, entry.notes[1].displacement, 0}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    ImportedScore imported;
    ReadMusicXml(score, "in", imported);
    c.apply(imported.document);
    const host::musicxml::WrittenScore written = WriteChanges(imported, "in");
    EXPECT_EQ(written.Text().find("<chord/><rest/>"), std::string::npos) << written.Text();
    ImportedScore reread;
    ReadMusicXml(written.Text(), "out", reread);
    EXPECT_EQ(qxtest::StaffMeasuresOf(reread), qxtest::StaffMeasuresOf(imported)) << written.Text();
  }
}

TEST(VoiceWriterTest, AddedEntriesTakeTheVoiceTheirLayerHasInTheirMeasure) {
  // Staff 1: voices 5 and 6, then 6 alone, then 2, then 5 again; voice 5 is
  // also on staff 2 in measure 3.
  const auto quarter = [](int voice, int staff) {
    return "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>" +
           std::to_string(voice) + "</voice><staff>" + std::to_string(staff) + "</staff></note>";
  };
  const std::string backup = "<backup><duration>4</duration></backup>";
  const std::string text =
      "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
      "<measure><attributes><divisions>1</divisions><staves>2</staves></attributes>" +
      quarter(5, 1) + backup + quarter(6, 1) + "</measure><measure>" + quarter(6, 1) + "</measure><measure>" +
      quarter(2, 1) + backup + quarter(5, 2) + "</measure><measure>" + quarter(5, 1) +
      "</measure></part></score-partwise>";
  ImportedScore score;
  ReadMusicXml(text, "in", score);
  ASSERT_EQ(score.VoiceRead(1, 3, 2), "2");  // voice 2 took a layer no voice had held
  struct Added {
    int measure, layer;
    const char* voice;
  };
  const Added added[] = {
      {1, 3, "7"},                            // a layer no voice held: a new voice past the part's
      {2, 0, "5"},                            // free in measure 2: voice 5 goes on
      {2, 1, "6"},                            // the voice read there
      {3, 0, "8"},                            // voice 5 is on staff 2 in measure 3: a new one
      {3, 1, "6"}, {4, 2, "2"}, {4, 3, "7"},  // the same new voice as before
  };
  for (std::size_t a = 0; a < std::size(added); ++a) {
    EXENTRY entry{};
    qxtest::SetNotes(entry, {{1, static_cast<int>(a) + 1, 0}});  // D4, E4, ... to tell them apart
    entry.duration = 1024;
    score.document.AddEntry(1, added[a].measure, added[a].layer, entry);
  }
  const host::musicxml::WrittenScore written = WriteChanges(score, "in");
  ImportedScore reread;
  ReadMusicXml(written.Text(), "out", reread);
  EXPECT_EQ(qxtest::StaffMeasuresOf(reread), qxtest::StaffMeasuresOf(score));
  for (std::size_t a = 0; a < std::size(added); ++a) {
    SCOPED_TRACE(a);
    const std::string wanted = host::musicxml::ScientificPitch(
        host::musicxml::ToWrittenPitch({static_cast<int>(a) + 1, 0}, host::musicxml::Key{}));
    int found = 0;
    for (const host::musicxml::EntryOrigin& origin : reread.origins) {
      if (origin.measure != added[a].measure || origin.pitches.size() != 1 ||
          host::musicxml::ScientificPitch(origin.pitches[0]) != wanted)
        continue;
      EXPECT_EQ(std::string(origin.first.child_value("voice")), added[a].voice);
      ++found;
    }
    EXPECT_EQ(found, 1);
  }
}

// Every corpus score with its voices changed all over (a layer copied to an
// unused one, entries of the first layer removed): what is written reads
// back with the same entries on every staff in every measure.
TEST(VoiceWriterTest, LayerChangesOnEveryCorpusScoreReadBackAsTheDocument) {
  int scores = 0;
  for (const std::filesystem::path& path : qxtest::CorpusScores()) {
    SCOPED_TRACE(path.string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path.string(), score);
    if (qxtest::EditLayersAllOver(score) == 0) continue;
    host::musicxml::WrittenScore written;
    try {
      written = WriteChanges(score, "out");
    } catch (const host::musicxml::MusicXmlError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    ImportedScore reread;
    ReadMusicXml(written.Text(), "out", reread);
    EXPECT_EQ(qxtest::StaffMeasuresOf(reread), qxtest::StaffMeasuresOf(score));
    ++scores;
    qxtest::KeepForSchemaCheck(path, written.Text(), "voices-");
  }
  EXPECT_GT(scores, 40);
}

}  // namespace

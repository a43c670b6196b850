// The notation report's parts that need no browser: how changed measures
// become excerpts, which notes of a change are coloured, and the excerpts
// themselves, which must stand as MusicXML scores of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/report/ChangedNotes.h"
#include "host/report/Excerpts.h"
#include "tests/musicxml/ScoreEdits.h"

namespace {

using host::musicxml::EntryChange;
using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;
using host::report::ExcerptMaker;
using host::report::ExcerptPlan;
using host::report::MeasureSpan;
using host::report::PlannedExcerpt;

// One table row holds the changed measure numbers, the score's measure count, the plan, and the
// excerpts expected, each written as {changed span, shown span}.
struct PlanCase {
  const char* what;
  std::vector<int> changed;
  int measures;
  ExcerptPlan plan;
  std::vector<PlannedExcerpt> expected;
};

// The default plan shows one measure of context on each side. Runs join when their context spans
// touch or overlap: 3 and 6 give [2,4] and [5,7], which touch, while 3 and 7 leave measure 5
// between them. At a cut, the earlier excerpt shows up to the measure before the next change and
// the later one starts at that change. So 3 to 14 shows 2 to 8 and then 9 to 15, and {1,3,5,7}
// with plan {1,3} shows 1 to 4 and then 5 to 8.
TEST(PlanExcerptsTest, GathersRunsAndCutsLongOnes) {
  const std::vector<PlanCase> cases = {
      {"nothing changed", {}, 10, {}, {}},
      {"one measure, context both sides", {5}, 10, {}, {{{5, 5}, {4, 6}}}},
      {"context stops at the score's ends", {1, 10}, 10, {}, {{{1, 1}, {1, 2}}, {{10, 10}, {9, 10}}}},
      {"contexts that meet make one run", {3, 6}, 10, {}, {{{3, 6}, {2, 7}}}},
      {"contexts that do not meet make two", {3, 7}, 10, {}, {{{3, 3}, {2, 4}}, {{7, 7}, {6, 8}}}},
      {"repeats and any order", {6, 3, 6, 3}, 10, {}, {{{3, 6}, {2, 7}}}},
      {"measures outside the score are ignored", {0, 4, 11}, 10, {}, {{{4, 4}, {3, 5}}}},
      {"a long run is cut without overlap",
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       16,
       {},
       {{{3, 8}, {2, 8}}, {{9, 14}, {9, 15}}}},
      {"a cut excerpt keeps the unchanged measures up to the next",
       {1, 3, 5, 7},
       8,
       {1, 3},
       {{{1, 3}, {1, 4}}, {{5, 7}, {5, 8}}}},
      {"no context", {2, 3, 5}, 6, {0, 6}, {{{2, 3}, {2, 3}}, {{5, 5}, {5, 5}}}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::report::PlanExcerpts(c.changed, c.measures, c.plan), c.expected);
  }
}

// Whatever changed: every changed measure lies in exactly one excerpt's
// changes, excerpts follow one another without overlapping, and none grows
// past its bounds.
TEST(PlanExcerptsTest, EveryChangeInOneExcerptOfBoundedSize) {
  // A fixed seed makes all 200 rounds the same on every run, so a failure can be replayed.
  // next(below) steps a linear congruential generator and takes its high bits modulo below, giving
  // 0 to below-1.
  unsigned seed = 12345;
  auto next = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
  };
  for (int round = 0; round < 200; ++round) {
    // Each round draws a score of 1 to 60 measures, context 0 to 2, and 1 to 8 changed measures
    // per excerpt. It also draws 0 to 29 changed measures, and repeats are allowed.
    const int measures = 1 + next(60);
    const ExcerptPlan plan{next(3), 1 + next(8)};
    std::vector<int> changed;
    for (int i = next(30); i > 0; --i) changed.push_back(1 + next(measures));
    const std::vector<PlannedExcerpt> excerpts = host::report::PlanExcerpts(changed, measures, plan);
    SCOPED_TRACE("round " + std::to_string(round));
    const std::set<int> wanted(changed.begin(), changed.end());
    std::set<int> covered;
    int previousEnd = 0;
    for (const PlannedExcerpt& excerpt : excerpts) {
      // Each excerpt starts after the previous one ends, so shown spans come in order and never
      // overlap.
      EXPECT_GT(excerpt.shown.first, previousEnd);
      EXPECT_LE(excerpt.shown.first, excerpt.changed.first);
      EXPECT_GE(excerpt.shown.last, excerpt.changed.last);
      EXPECT_LE(excerpt.shown.last, measures);
      // A changed span covers at most maxChanged measures.
      EXPECT_LT(excerpt.changed.last - excerpt.changed.first, plan.maxChanged);
      // The shown span may exceed maxChanged by at most four contexts and one measure: with
      // context 2 and maxChanged 8 it shows at most 17 measures.
      EXPECT_LE(excerpt.shown.last - excerpt.shown.first + 1, plan.maxChanged + 4 * plan.context + 1);
      // Both ends of the changed span are measures that really changed, not filler between them.
      EXPECT_TRUE(wanted.count(excerpt.changed.first) && wanted.count(excerpt.changed.last));
      // Every changed measure the excerpt shows must lie in its changed span and must not have
      // been covered already. Together with the final comparison, this makes each changed measure
      // belong to exactly one excerpt.
      for (int m : wanted) {
        if (m >= excerpt.shown.first && m <= excerpt.shown.last) {
          EXPECT_TRUE(covered.insert(m).second) << "measure " << m << " in two excerpts";
          EXPECT_TRUE(m >= excerpt.changed.first && m <= excerpt.changed.last) << "measure " << m;
        }
      }
      previousEnd = excerpt.shown.last;
    }
    EXPECT_EQ(covered, wanted);
  }
}

// The pitches before and after an edit in scientific notation, and the indices expected to be
// coloured on each side.
struct NotesCase {
  const char* what;
  std::vector<std::string> before, after;
  std::vector<std::size_t> changedBefore, changedAfter;
};

// Where one pitch differs in place, only that note is coloured, and a removed duplicate of a
// unison colours one copy. When every pitch moves, even onto a pitch the other side has, all notes
// are coloured. When the two lists are equal, as after a rewrite to the same pitches, every note
// on both sides is coloured rather than none.
TEST(ChangedNotesTest, ColoursTheNotesThatChanged) {
  const std::vector<NotesCase> cases = {
      {"one note moved", {"G4", "B4", "D5", "G5"}, {"G4", "B4", "D4", "G5"}, {2}, {2}},
      {"every note moved, even onto another's pitch", {"C4", "D4"}, {"D4", "E4"}, {0, 1}, {0, 1}},
      {"a note added", {"C4", "E4"}, {"C4", "E4", "G4"}, {}, {2}},
      {"a note removed", {"C4", "E4", "G4"}, {"C4", "G4"}, {1}, {}},
      {"a unison kept once", {"C4", "C4", "E4"}, {"C4", "E4"}, {1}, {}},
      {"notes became a rest", {"C4", "E4"}, {}, {0, 1}, {}},
      {"a rest became notes", {}, {"C4", "E4"}, {}, {0, 1}},
      {"rewritten to the same pitches", {"C4", "E4"}, {"C4", "E4"}, {0, 1}, {0, 1}},
  };
  for (const NotesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const host::report::ChangedPlaces places = host::report::ChangedNotes(c.before, c.after);
    EXPECT_EQ(places.before, c.changedBefore);
    EXPECT_EQ(places.after, c.changedAfter);
  }
}

// The host measure a <note> element is in: its measure's place in its part.
int MeasureOf(const pugi::xml_node& note) {
  // The note's parent is counted as its measure and each earlier measure sibling adds one, so a
  // part's first measure is 1 whatever its number attribute says.
  int number = 0;
  for (pugi::xml_node measure = note.parent(); measure; measure = measure.previous_sibling("measure"))
    ++number;
  return number;
}

// Every corpus score changed all over, entries rewritten, added to new
// layers and removed: each change finds its elements in the score as read
// and as written, in its own measure, and colours something on each side
// it has.
TEST(MarkChangesTest, EveryChangeOfEveryCorpusScoreIsFoundOnItsSides) {
  // Each corpus file is edited twice from a fresh read, once with entries edited and once with
  // layers edited. For each change, the before notes must come from the score as read and the
  // after notes from the written text read back. All of them are <note> elements in the change's
  // measure. Nothing before means an added entry, and nothing after means a removed one.
  int checked = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(QX_CORPUS_DIR)) {
    if (file.path().extension() != ".xml" && file.path().extension() != ".musicxml") continue;
    for (const bool layers : {false, true}) {
      SCOPED_TRACE(file.path().string() + (layers ? " (layers)" : " (entries)"));
      ImportedScore score;
      host::musicxml::ReadMusicXmlFile(file.path().string(), score);
      if (layers) {
        qxtest::EditLayersAllOver(score);
      } else {
        qxtest::EditEntriesAllOver(score.document);
      }
      host::musicxml::WrittenScore written;
      try {
        written = WriteChanges(score, "out");
      } catch (const MusicXmlError&) {
        continue;  // a pitch beyond MusicXML's octaves: nothing is written, so no report
      }
      ImportedScore reread;
      ReadMusicXml(written.Text(), "out", reread);
      // MarkChanges gets the read score, the reread written score and the changes, and must give
      // one mark per change.
      const std::vector<host::report::MarkedChange> marks =
          host::report::MarkChanges(score, reread, written.changes);
      ASSERT_EQ(marks.size(), written.changes.size());
      for (const host::report::MarkedChange& mark : marks) {
        const EntryChange& change = *mark.change;
        SCOPED_TRACE("measure " + std::to_string(change.measure) + ", staff " +
                     std::to_string(change.staffId) + ", layer " + std::to_string(change.layer) +
                     ", position " + std::to_string(change.position));
        EXPECT_EQ(mark.before.empty(), change.kind == EntryChange::Kind::kAdded);
        EXPECT_EQ(mark.after.empty(), change.kind == EntryChange::Kind::kRemoved);
        for (const pugi::xml_node& note : mark.before) {
          // Comparing roots tells which of the two documents a node belongs to.
          EXPECT_EQ(note.root(), score.xml.root());
          EXPECT_STREQ(note.name(), "note");
          EXPECT_EQ(MeasureOf(note), change.measure);
        }
        for (const pugi::xml_node& note : mark.after) {
          EXPECT_EQ(note.root(), reread.xml.root());
          EXPECT_STREQ(note.name(), "note");
          EXPECT_EQ(MeasureOf(note), change.measure);
        }
        ++checked;
      }
    }
  }
  // Guards against a corpus or edit helper that leaves too little to check.
  EXPECT_GT(checked, 1000);
}

// A score's entries by measure (counted from `first`) and staff: position,
// duration and pitches as written, over all layers.
using Entries = std::map<std::pair<int, int>, std::vector<std::tuple<int, int, std::vector<std::string>>>>;
// Measures are renumbered so that first becomes 1, letting an excerpt's measures compare against
// the score's. Pitches, and then each cell's entries, are sorted, so the order of layers, origins
// and chord notes does not matter.
Entries EntriesOf(const ImportedScore& score, int first, int last) {
  Entries entries;
  for (const host::musicxml::EntryOrigin& origin : score.origins) {
    if (origin.measure < first || origin.measure > last) continue;
    std::vector<std::string> pitches;
    for (const auto& pitch : origin.pitches) pitches.push_back(host::musicxml::ScientificPitch(pitch));
    std::sort(pitches.begin(), pitches.end());
    entries[{origin.measure - first + 1, origin.staffId}].emplace_back(origin.position, origin.duration,
                                                                       pitches);
  }
  for (auto& [cell, list] : entries) std::sort(list.begin(), list.end());
  return entries;
}

// ReadMusicXml fills a score passed in; this returns it by value for use inside expressions.
ImportedScore Read(const std::string& text) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(text, "excerpt", score);
  return score;
}

// Two parts. The first changes key, time and clef before the excerpt
// (measure 3) and inside its measure 2, and opens measure 3 with a new time
// and a page break; the notes carry colours and comments of their own.
constexpr const char* kAttributesScore = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="4.0">
  <work><work-title>Title</work-title></work>
  <part-list>
    <score-part id="P1"><part-name>Clarinet</part-name></score-part>
    <score-part id="P2"><part-name>Cello</part-name></score-part>
  </part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time>
        <clef><sign>G</sign><line>2</line></clef><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>8</duration><voice>1</voice><type>whole</type></note>
    </measure>
    <measure number="2">
      <attributes><divisions>4</divisions><key><fifths>-3</fifths><mode>minor</mode></key></attributes>
      <note><pitch><step>D</step><octave>5</octave></pitch><duration>8</duration><voice>1</voice><type>half</type></note>
      <attributes><clef><sign>C</sign><line>3</line></clef></attributes>
      <note><pitch><step>E</step><alter>-1</alter><octave>4</octave></pitch><duration>8</duration><voice>1</voice><type>half</type></note>
    </measure>
    <measure number="3">
      <print new-page="yes"/>
      <attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>
      <!-- a comment -->
      <note color="#00FF00"><pitch><step>F</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type>quarter</type></note>
      <note><pitch><step>G</step><octave>4</octave></pitch><duration>8</duration><voice>1</voice><type>half</type></note>
    </measure>
    <measure number="4">
      <note><pitch><step>A</step><octave>4</octave></pitch><duration>12</duration><voice>1</voice><type>half</type><dot/></note>
    </measure>
  </part>
  <part id="P2">
    <measure number="1">
      <attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time>
        <clef><sign>F</sign><line>4</line></clef></attributes>
      <note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type></note>
    </measure>
    <measure number="2">
      <note><pitch><step>D</step><octave>3</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type></note>
    </measure>
    <measure number="3">
      <attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>
      <note><pitch><step>E</step><octave>3</octave></pitch><duration>3</duration><voice>1</voice><type>half</type><dot/></note>
    </measure>
    <measure number="4">
      <note><pitch><step>F</step><octave>3</octave></pitch><duration>3</duration><voice>1</voice><type>half</type><dot/></note>
    </measure>
  </part>
</score-partwise>
)";

// The excerpt of measures 3 and 4, with G4 marked, must keep the score-partwise version and both
// parts but drop the work, print and comments. Its first measure keeps number 3 and opens with one
// attributes element holding what is in force there: divisions 4 and key -3 from measure 2, and
// clef C from the change inside measure 2. Time 3/4 comes from measure 3's own attributes and
// transpose from measure 1.
TEST(ExcerptMakerTest, OpensWithTheAttributesInForceAndColoursOnlyTheMarkedNotes) {
  const ImportedScore score = Read(kAttributesScore);
  ExcerptMaker maker(score.xml);
  const pugi::xml_node g4 = score.xml.select_node("//part[@id='P1']/measure[@number='3']/note[2]").node();
  ASSERT_TRUE(g4);
  // Make takes the measure span, the set of pugi internal nodes to colour, and the colour.
  const std::string text = maker.Make({3, 4}, {g4.internal_object()}, "#123456");
  pugi::xml_document excerpt;
  ASSERT_TRUE(excerpt.load_string(text.c_str(), pugi::parse_full));

  const pugi::xml_node root = excerpt.child("score-partwise");
  EXPECT_STREQ(root.attribute("version").value(), "4.0");
  EXPECT_FALSE(root.child("work"));
  EXPECT_EQ(root.child("part-list").select_nodes("score-part").size(), 2u);
  EXPECT_TRUE(excerpt.select_nodes("//print | //comment()").empty());

  const pugi::xml_node first = root.find_child_by_attribute("part", "id", "P1").child("measure");
  EXPECT_STREQ(first.attribute("number").value(), "3");
  const pugi::xml_node attributes = first.first_child();
  ASSERT_STREQ(attributes.name(), "attributes");
  // Measure 3's own time attributes are merged into the opening element rather than kept as a
  // second one.
  EXPECT_EQ(first.select_nodes("attributes").size(), 1u);
  std::vector<std::string> order;
  for (const pugi::xml_node& child : attributes.children()) order.push_back(child.name());
  EXPECT_EQ(order, (std::vector<std::string>{"divisions", "key", "time", "clef", "transpose"}));
  EXPECT_STREQ(attributes.child("divisions").child_value(), "4");
  EXPECT_STREQ(attributes.child("key").child("fifths").child_value(), "-3");
  EXPECT_STREQ(attributes.child("time").child("beats").child_value(), "3");
  EXPECT_STREQ(attributes.child("clef").child("sign").child_value(), "C");
  EXPECT_STREQ(attributes.child("transpose").child("chromatic").child_value(), "-2");

  // The cello part gets its own values in force: divisions 1 and clef F from its measure 1, and
  // time 3/4 from its measure 3.
  const pugi::xml_node cello =
      root.find_child_by_attribute("part", "id", "P2").child("measure").child("attributes");
  EXPECT_STREQ(cello.child("divisions").child_value(), "1");
  EXPECT_STREQ(cello.child("clef").child("sign").child_value(), "F");
  EXPECT_STREQ(cello.child("time").child("beats").child_value(), "3");

  // F4's own color attribute is gone; only the marked G4 carries the given colour.
  const pugi::xpath_node_set coloured = excerpt.select_nodes("//*[@color]");
  ASSERT_EQ(coloured.size(), 1u);
  EXPECT_STREQ(coloured.first().node().attribute("color").value(), "#123456");
  EXPECT_STREQ(coloured.first().node().child("pitch").child("step").child_value(), "G");

  // Read as a score of its own, it holds the same notes in the same places.
  EXPECT_EQ(EntriesOf(Read(text), 1, 2), EntriesOf(score, 3, 4));
}

// An excerpt from the middle of every corpus score reads as those measures
// of the score: the same entries, at the same places, with the same written
// pitches, on the same staves.
TEST(ExcerptMakerTest, ExcerptsOfEveryCorpusScoreReadBackAsTheirMeasures) {
  int checked = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(QX_CORPUS_DIR)) {
    if (file.path().extension() != ".xml" && file.path().extension() != ".musicxml") continue;
    SCOPED_TRACE(file.path().string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(file.path().string(), score);
    const int measures = score.document.MeasureCount();
    // The span starts at the middle measure and runs up to two measures on, clipped to the score:
    // 10 measures give 5 to 7, 3 give 1 to 3, and 1 gives 1 to 1.
    const MeasureSpan span{std::max(1, measures / 2), std::min(measures, measures / 2 + 2)};
    host::report::NoteSet marked;
    // The last note of every entry in the span's first measure is marked, so the coloured notes in
    // the excerpt can be counted against them.
    for (const host::musicxml::EntryOrigin& origin : score.origins) {
      if (origin.measure == span.first && !origin.notes.empty())
        marked.insert(origin.notes.back().internal_object());
    }
    ExcerptMaker maker(score.xml);
    const std::string text = maker.Make(span, marked, "#C62828");
    ImportedScore excerpt;
    ASSERT_NO_THROW(host::musicxml::ReadMusicXml(text, "excerpt", excerpt));
    EXPECT_EQ(excerpt.document.StaffCount(), score.document.StaffCount());
    EXPECT_EQ(excerpt.document.MeasureCount(), span.last - span.first + 1);
    EXPECT_EQ(EntriesOf(excerpt, 1, span.last - span.first + 1), EntriesOf(score, span.first, span.last));
    pugi::xml_document parsed;
    parsed.load_string(text.c_str());
    EXPECT_EQ(parsed.select_nodes("//note[@color]").size(), marked.size());
    // Set only where the written excerpts should be kept; each is saved under its score's file
    // name.
    if (const char* dir = std::getenv("QX_WRITTEN_SCORES_DIR")) {  // kept for the schema check
      std::ofstream(std::filesystem::path(dir) / file.path().filename(), std::ios::binary) << text;
    }
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

// The attributes in force are gathered on the way from one excerpt to the
// next: a later excerpt opens as it would alone.
TEST(ExcerptMakerTest, LaterExcerptsOpenWithTheAttributesOfTheirOwnStart) {
  // One maker walks forward through the score between calls, and its second excerpt must equal
  // what a new maker gives for measure 3 alone.
  const ImportedScore score = Read(kAttributesScore);
  ExcerptMaker walked(score.xml);
  walked.Make({1, 1}, {}, "#000000");
  const std::string later = walked.Make({3, 3}, {}, "#000000");
  ExcerptMaker fresh(score.xml);
  EXPECT_EQ(later, fresh.Make({3, 3}, {}, "#000000"));
}

// A score may nest elements as deep as it likes: an excerpt of it is made
// (and pruned of its comments and colours) all the way down, without
// running out of stack.
TEST(ExcerptMakerTest, ElementsNestedDeepAreCopiedWhole) {
  // Each of 100000 nested x elements carries a colour and a comment, placed inside a direction.
  // The loop counts the x elements that have an x child, so it stops on the innermost one, and
  // depth plus one is the total.
  constexpr int kDepth = 100000;
  std::string nest;
  for (int i = 0; i < kDepth; ++i) nest += "<x color=\"#FF0000\"><!-- c -->";
  nest += "deep";
  for (int i = 0; i < kDepth; ++i) nest += "</x>";
  const ImportedScore score = Read(
      "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
      "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>"
      "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>"
      "<direction><direction-type><words>w</words></direction-type>" +
      nest + "</direction></measure></part></score-partwise>");
  ExcerptMaker maker(score.xml);
  const std::string text = maker.Make({1, 1}, {}, "#000000");
  pugi::xml_document excerpt;
  ASSERT_TRUE(excerpt.load_string(text.c_str()));
  int depth = 0;
  pugi::xml_node x =
      excerpt.child("score-partwise").child("part").child("measure").child("direction").child("x");
  for (; x.child("x"); x = x.child("x")) {
    ++depth;
    ASSERT_FALSE(x.attribute("color"));
  }
  EXPECT_EQ(depth + 1, kDepth);
  EXPECT_STREQ(x.child_value(), "deep");
  EXPECT_EQ(text.find("<!--"), std::string::npos);
}

}  // namespace

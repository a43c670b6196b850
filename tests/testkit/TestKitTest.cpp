// The test kit as a plug-in's tests use it: scores built in a few lines or
// read from a file, commands run on regions, notes read back spelled, and
// the host's contract checked after every run.
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/document/Document.h"
#include "host/document/RecordStore.h"
#include "interface/RecordTags.h"
#include "testkit/TestKit.h"

namespace {

using qx::testkit::Clef;
using qx::testkit::PluginHost;
using qx::testkit::Region;
using qx::testkit::RunResult;
using qx::testkit::ScoreBuilder;
using qx::testkit::TestKitError;
namespace edu = qx::testkit::edu;
using Pitches = std::vector<std::string>;

// --- Building ---------------------------------------------------------------

struct RefusalCase {
  // Shown by SCOPED_TRACE, so a failing case names itself.
  const char* name;
  std::function<void(ScoreBuilder&)> build;
  // Compared by substring search, so a message only needs to include this text.
  const char* message;  // a part of what the refusal says
};

// Every case must throw std::invalid_argument from the builder call itself. An error of another
// type escapes the catch and fails the test.
TEST(ScoreBuilderTest, MistakesAreRefusedNamingWhatIsWrong) {
  const RefusalCase cases[] = {
      {"a staff the score lacks", [](ScoreBuilder& s) { s.Chord(3, 1, 0, 0, {"C4"}); }, "no staff with ID 3"},
      {"a measure past the last", [](ScoreBuilder& s) { s.Rest(1, 3, 0, 0); },
       "measure 3 is not in the score"},
      {"measure 0", [](ScoreBuilder& s) { s.Key(0, 1); }, "measure 0 is not in the score"},
      {"a layer past the last", [](ScoreBuilder& s) { s.Rest(1, 1, 4, 0); }, "layer 4 is not in the score"},
      {"a negative layer", [](ScoreBuilder& s) { s.Rest(1, 1, -1, 0); }, "layer -1 is not in the score"},
      {"no such letter", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, {"H4"}); }, "\"H4\" is no pitch"},
      {"no octave", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, {"C#"}); }, "\"C#\" is no pitch"},
      {"sharp and flat", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, {"Cb#4"}); }, "\"Cb#4\" is no pitch"},
      {"a lower-case letter", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, {"c4"}); }, "\"c4\" is no pitch"},
      {"trailing text", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, {"C4 "}); }, "\"C4 \" is no pitch"},
      {"thirteen notes", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, Pitches(13, "C4")); }, "1 to 12 pitches"},
      {"no notes", [](ScoreBuilder& s) { s.Chord(1, 1, 0, 0, {}); }, "1 to 12 pitches"},
      {"no duration", [](ScoreBuilder& s) { s.Rest(1, 1, 0, 0, 0); }, "a duration above 0"},
      {"a key of eight sharps", [](ScoreBuilder& s) { s.Key(1, 8); }, "7 flats to 7 sharps"},
      {"a beat of a fifth", [](ScoreBuilder& s) { s.Time(1, 3, 5); }, "no time signature 3/5"},
      {"a clef on line 6",
       [](ScoreBuilder& s) {
         // A letter, a staff line and an octave shift, as in Clef{'G', 2, -1} further down.
         s.Clef(1, 1, {'F', 6, 0});
       },
       "no clef F on line 6"},
      {"a layer to hide that is not there", [](ScoreBuilder& s) { s.HideLayer(4); }, "no layer 4 to hide"},
      {"a staff ID twice",
       [](ScoreBuilder& s) {
         // Only the word "ScoreBuilder" is required in this refusal's message.
         s.Staves({1, 1});
       },
       "ScoreBuilder"},
  };
  // Each case gets its own fresh score, so a half-applied call in one case cannot leak into the
  // next.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreBuilder score;
    // Staves 1 and 2 over measures 1 and 2 make staff 3, measure 3 and measure 0 fall outside the
    // score for the cases above.
    score.Staves({1, 2}).Measures(2);
    try {
      c.build(score);
      // Reached only when the build returned without throwing.
      ADD_FAILURE() << "not refused";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// What only the whole score shows is refused when it is opened, and the
// document open before stays open.
TEST(ScoreBuilderTest, EntriesPastTheirMeasureAndTupletsWithoutAStartAreRefusedWhenOpened) {
  // These refusals come from Open, as TestKitError, not from the builder calls that made the
  // scores.
  PluginHost plugin(PluginHost::ModulePath("raise_step"));
  // The document that must survive every refused Open below.
  plugin.Open(ScoreBuilder().Staves({1}).Measures(1).Chord(1, 1, 0, 0, {"E4"}));
  // With kQuarter at 1024 EDU, the first case's half note starts at 2048 and ends at 4096, past
  // the 3072 of a 3/4 measure. In the second case, the 2/4 from measure 1 still holds in measure
  // 3, so a half rest from 1024 ends at 3072, past 2048.
  const struct {
    const char* name;
    ScoreBuilder score;
    const char* message;
  } cases[] = {
      {"a half note on the last beat of 3/4",
       ScoreBuilder().Staves({1}).Measures(2).Time(2, 3, 4).Chord(1, 2, 0, 2 * edu::kQuarter, {"C4"},
                                                                  edu::kHalf),
       "the entry at staff 1, measure 2, layer 0, position 2048 runs past the end of its measure (3072 EDU)"},
      {"the time signature holds on",
       ScoreBuilder().Staves({1}).Measures(3).Time(1, 2, 4).Rest(1, 3, 0, edu::kQuarter, edu::kHalf),
       "runs past the end of its measure (2048 EDU)"},
      {"a tuplet where no entry starts",
       ScoreBuilder().Staves({1}).Measures(1).Rest(1, 1, 0, 0).Tuplet(1, 1, 0, 512, 3, 2, 1024),
       "no entry at staff 1, measure 1, layer 0, position 512 to start a tuplet"},
      {"no staves", ScoreBuilder().Measures(1), "a score needs Staves and Measures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      plugin.Open(c.score);
      ADD_FAILURE() << "not refused";
    } catch (const TestKitError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // Still the E4 opened at the start: no refused score replaced it.
  EXPECT_EQ(plugin.Notes().AllPitches(), (Pitches{"E4"}));
  // Close reports nothing, so no refused Open left a contract violation behind.
  EXPECT_TRUE(plugin.Close().empty());
}

// The entries are given in the order 1024, 682, 0, 341, with pitches unordered. The kit must sort
// them by position and pitches lowest first, and move the tuplet onto the entry that ends up
// first.
TEST(ScoreBuilderTest, EntriesGivenOutOfOrderAreStoredInTimeOrderWithTheirTuplets) {
  PluginHost plugin(PluginHost::ModulePath("raise_step"));
  // 1024 / 3 truncates to 341. The first two thirds take 341 each, and the E4 takes the remainder,
  // 1024 - 682 = 342, so the three fill the beat exactly.
  const std::int32_t third = edu::kQuarter / 3;
  plugin.Open(ScoreBuilder()
                  .Staves({4})
                  .Measures(1)
                  .Time(1, 2, 4)
                  .Chord(4, 1, 0, edu::kQuarter, {"G4", "C4"}, edu::kQuarter)
                  .Chord(4, 1, 0, 2 * third, {"E4"}, edu::kQuarter - 2 * third)
                  .Chord(4, 1, 0, 0, {"C4"}, third)
                  .Rest(4, 1, 0, third, third)
                  .Tuplet(4, 1, 0, 0, 3, 2, edu::kQuarter));
  // Notes takes measure, staff, layer, while the builder above takes staff, measure, layer.
  const std::vector<qx::testkit::NoteEntry> entries = plugin.Notes().In(1, 4, 0);
  ASSERT_EQ(entries.size(), 4u);
  std::ostringstream printed;
  for (const auto& entry : entries) printed << entry << "\n";
  EXPECT_EQ(printed.str(),
            "measure 1, staff 4, layer 0, position 0: C4 (341, starts a tuplet)\n"
            "measure 1, staff 4, layer 0, position 341: rest (341)\n"
            "measure 1, staff 4, layer 0, position 682: E4 (342)\n"
            "measure 1, staff 4, layer 0, position 1024: C4 G4 (1024)\n");
  const std::vector<EXTUPLET>& tuplets = plugin.Document().Tuplets(4, 1, 0);
  ASSERT_EQ(tuplets.size(), 1u);
  // Index 0 is the C4 at position 0, first after sorting, although it was given third.
  EXPECT_EQ(tuplets[0].entryIndex, 0);
  // The words hold the tuplet as given: 3 in the time of 2, over 1024 EDU.
  EXPECT_EQ(tuplets[0].definition.words[0], 3u);
  EXPECT_EQ(tuplets[0].definition.words[1], 2u);
  EXPECT_EQ(tuplets[0].definition.words[2], 1024u);
  EXPECT_TRUE(plugin.Close().empty());
}

// --- Spelled pitches under keys and clefs -----------------------------------

struct SpellingCase {
  const char* name;
  // Negative for flats and positive for sharps: -3 is E flat major, 2 is D major.
  int fifths;
  bool minor;
  Clef clef;
  Pitches before;  // lowest first
  Pitches raised;  // each a diatonic step higher, its alteration kept
};

// One measure a case, in its key and clef.
const SpellingCase kSpellingCases[] = {
    {"C major across the octave", 0, false, Clef::Treble(), {"C4", "B4", "C#5"}, {"D4", "C5", "D#5"}},
    {"D major", 2, false, Clef::Treble(), {"B3", "F#4", "C#5"}, {"C#4", "G4", "D5"}},
    {"E flat major, an A natural", -3, false, Clef::Treble(), {"Eb4", "Ab4", "A4"}, {"F4", "Bb4", "B4"}},
    {"A minor, a raised seventh", 0, true, Clef::Treble(), {"A3", "G#4"}, {"B3", "A#4"}},
    {"C sharp major over the octave", 7, false, Clef::Treble(), {"B#3", "C#4"}, {"C#4", "D#4"}},
    {"C flat major", -7, false, Clef::Treble(), {"Bb3", "Cb4", "Fb4"}, {"Cb4", "Db4", "Gb4"}},
    {"B major in the bass clef", 5, false, Clef::Bass(), {"B1", "E2", "A#2"}, {"C#2", "F#2", "B2"}},
    {"F minor in the alto clef", -4, true, Clef::Alto(), {"Db3", "E3", "C4"}, {"Eb3", "F#3", "Db4"}},
    {"G major in the tenor clef, double sharp", 1, false, Clef::Tenor(), {"F##3", "D4"}, {"G#3", "E4"}},
    {"B flat major, G clef an octave down", -2, false, Clef{'G', 2, -1}, {"Bb2", "Db3"}, {"C3", "Ebb3"}},
};

// Case i goes into measure i + 1, on staff 1 at position 0, with its own key and clef. A measure
// therefore shows how one key and clef spell one chord.
ScoreBuilder SpellingScore() {
  ScoreBuilder score;
  score.Staves({1}).Measures(static_cast<int>(std::size(kSpellingCases)));
  int measure = 1;
  for (const SpellingCase& c : kSpellingCases) {
    // A key applies to a measure across all staves, so Key takes no staff, while Clef does.
    score.Key(measure, c.fifths, c.minor).Clef(1, measure, c.clef).Chord(1, measure, 0, 0, c.before);
    ++measure;
  }
  return score;
}

TEST(SpellingTest, PitchesReadBackAsWrittenAndAStepHigherUnderEveryKeyAndClef) {
  PluginHost plugin(PluginHost::ModulePath("raise_step"));
  plugin.Open(SpellingScore());
  for (std::size_t i = 0; i < std::size(kSpellingCases); ++i) {
    SCOPED_TRACE(kSpellingCases[i].name);
    // The score must read back as built before the plug-in runs.
    EXPECT_EQ(plugin.Notes().Pitches(static_cast<int>(i) + 1, 1, 0, 0), kSpellingCases[i].before);
  }
  // The whole score is the region, so every measure's chord rises.
  ASSERT_TRUE(plugin.Run(Region::Whole()).Ok());
  for (std::size_t i = 0; i < std::size(kSpellingCases); ++i) {
    SCOPED_TRACE(kSpellingCases[i].name);
    // Alterations are kept against the key. In F minor the written E3 is one above the key's E
    // flat, so a step up it is F raised by one, F#3. In B flat major, Db3 is one below the key's
    // D, so it becomes Ebb3.
    EXPECT_EQ(plugin.Notes().Pitches(static_cast<int>(i) + 1, 1, 0, 0), kSpellingCases[i].raised);
  }
  EXPECT_TRUE(plugin.Close().empty());
}

// A note's letter and alteration ("F 1"), as the kit spells it and as a
// plug-in spells it through the framework.
std::string LetterAndAlteration(const std::string& pitch) {
  // Only the accidentals are counted, since note letters are upper case; "Ebb3" gives "E -2" and
  // "F##3" gives "F 2".
  const auto sharps = std::count(pitch.begin(), pitch.end(), '#');
  const auto flats = std::count(pitch.begin(), pitch.end(), 'b');
  return std::string(1, pitch[0]) + " " + std::to_string(sharps - flats);
}

TEST(SpellingTest, TheKitSpellsEveryNoteAsTheFrameworkDoes) {
  // The report plug-in spells notes through the framework, giving a second spelling to set against
  // the kit's.
  PluginHost plugin(PluginHost::ModulePath("score_report_plugin"));
  plugin.Open(SpellingScore());
  // The report plug-in writes into raw text 900, which the host has ready.
  plugin.Document().Records().Put(quavix::tag::kRawText, host::NumberedKey(900), std::string(1, '\0'));
  ASSERT_TRUE(plugin.Run(Region::Whole()).Ok());
  const std::string* report = plugin.Document().Records().Find(quavix::tag::kRawText, host::NumberedKey(900));
  ASSERT_NE(report, nullptr);
  // "note M S L P I C A" lines: the note with ID I of the entry at M S L P.
  std::vector<std::string> framework;
  // Built from c_str(), the stream ends at the body's first NUL byte.
  std::istringstream lines(report->c_str());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, measure, staff, layer, position, id, letter, alteration;
    // Every line is split into words the same way, but only the "note" lines are kept.
    words >> word >> measure >> staff >> layer >> position >> id >> letter >> alteration;
    // Only measure, letter and alteration are kept, the most the kit side below can give for each
    // note.
    if (word == "note") framework.push_back(measure + " " + letter + " " + alteration);
  }
  std::vector<std::string> kit;
  for (const qx::testkit::NoteEntry& entry : plugin.Notes().All()) {
    for (const std::string& pitch : entry.pitches)
      kit.push_back(std::to_string(entry.measure) + " " + LetterAndAlteration(pitch));
  }
  // Both lists are sorted, so the order in which each side lists notes does not matter.
  std::sort(framework.begin(), framework.end());
  std::sort(kit.begin(), kit.end());
  std::size_t written = 0;
  for (const SpellingCase& c : kSpellingCases) written += c.before.size();
  // Guards against the two lists agreeing only because both are short or empty.
  EXPECT_EQ(kit.size(), written);
  EXPECT_EQ(kit, framework);
  EXPECT_TRUE(plugin.Close().empty());
}

// --- Running on a region ----------------------------------------------------

class RaiseStepKitTest : public qx::testkit::PluginTest {
 protected:
  // The fixture loads the raise_step module for each test.
  RaiseStepKitTest() : PluginTest("raise_step") {}
};

TEST_F(RaiseStepKitTest, OffersItsMenuCommand) {
  // The texts are read back from the module's menu record.
  const std::vector<qx::testkit::MenuItem> menu = Plugin().Menu();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].longName, "QZ Raise a Step");
  EXPECT_EQ(menu[0].shortName, "Raise a Step");
  EXPECT_EQ(menu[0].description, "Moves every note of the selection up one diatonic step.");
}

TEST_F(RaiseStepKitTest, OnlyTheNotesOfTheRegionChange) {
  Plugin().Open(ScoreBuilder()
                    .Staves({2, 5})
                    .Measures(3)
                    .Key(2, 3)
                    .Clef(5, 1, Clef::Bass())
                    .HideLayer(1)
                    .Chord(2, 1, 0, 0, {"C4", "E4"}, edu::kHalf)
                    .Chord(5, 1, 0, 0, {"C3"}, edu::kHalf)  // before the region's start
                    .Chord(5, 1, 0, edu::kHalf, {"D3", "F#3"}, edu::kHalf)
                    .Chord(5, 1, 1, edu::kHalf, {"G3"}, edu::kHalf)  // a hidden layer
                    .Rest(5, 2, 0, 0, edu::kHalf)
                    .Chord(5, 2, 0, edu::kHalf, {"G#2", "C#3"}, edu::kHalf)
                    .Chord(5, 3, 0, 0, {"B2"}, edu::kHalf)
                    .Chord(5, 3, 0, edu::kHalf, {"B2"}, edu::kHalf));  // after the region's end
  // Cells takes start slot, start measure, end slot, end measure: here slot 2 (staff 5) over
  // measures 1 to 3. The region starts at the half in measure 1 and ends at the quarter in measure
  // 3, that end included.
  const RunResult result = Run(Region::Cells(2, 1, 2, 3).From(edu::kHalf).To(edu::kQuarter));
  EXPECT_TRUE(result.Ok());
  const qx::testkit::Notes notes = Plugin().Notes();
  EXPECT_EQ(notes.Pitches(1, 2, 0, 0), (Pitches{"C4", "E4"}));  // another staff
  EXPECT_EQ(notes.Pitches(1, 5, 0, 0), (Pitches{"C3"}));
  // D3 F#3 become E3 G#3: the F sharp is one above the key's F natural, and G keeps that one.
  EXPECT_EQ(notes.Pitches(1, 5, 0, edu::kHalf), (Pitches{"E3", "G#3"}));
  EXPECT_EQ(notes.Pitches(1, 5, 1, edu::kHalf), (Pitches{"G3"}));
  // Rests have no pitch to move and stay rests.
  EXPECT_TRUE(notes.At(2, 5, 0, 0).IsRest());
  EXPECT_EQ(notes.Pitches(2, 5, 0, edu::kHalf), (Pitches{"A2", "D3"}));  // in A major
  // The three-sharp key from measure 2 still holds in measure 3, so B2 rises to C#3, and its
  // position 0 lies within the region's end at the quarter.
  EXPECT_EQ(notes.Pitches(3, 5, 0, 0), (Pitches{"C#3"}));
  EXPECT_EQ(notes.Pitches(3, 5, 0, edu::kHalf), (Pitches{"B2"}));
  // No entry starts at the quarter in measure 3, and At throws std::out_of_range for a position
  // without one.
  EXPECT_THROW(notes.At(3, 5, 0, edu::kQuarter), std::out_of_range);
}

// --- The host's contract ----------------------------------------------------

struct BrokenCase {
  const char* plugin;
  // Compared by substring against all the violations printed together.
  const char* violation;  // a part of the first violation the run reports
};

// Each case gets its own host and a three-note chord. A broken rule must make that one run fail,
// and Close must then report nothing more, so no violation is reported twice.
TEST(ContractTest, EveryBrokenRuleIsReportedByTheRunThatBrokeItAndOnlyOnce) {
  const BrokenCase cases[] = {
      {"double_free_plugin", "FX_FreeTGF: the frame is not lent"},
      {"never_free_plugin", "was still lent at the end of the run"},
      {"write_past_plugin", "wrote past"},
      {"open_edit_plugin", "1 host edit was still open at the end of the run; its changes were put back"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.plugin);
    PluginHost plugin(PluginHost::ModulePath(c.plugin));
    plugin.Open(ScoreBuilder().Staves({1}).Measures(1).Chord(1, 1, 0, 0, {"C4", "E4", "G4"}));
    const RunResult result = plugin.Run(Region::Whole());
    EXPECT_FALSE(result.Ok());
    ASSERT_FALSE(result.violations.empty());
    const std::string all = ::testing::PrintToString(result.violations);
    EXPECT_NE(all.find(c.violation), std::string::npos) << all;
    EXPECT_TRUE(plugin.Close().empty());
  }
}

TEST(ContractTest, AModuleThatIsNotThereOrNotNamedIsAnErrorThatSaysSo) {
  // An unknown name fails when the path is looked up, before any host exists.
  EXPECT_THROW(PluginHost::ModulePath("no_such_plugin"), TestKitError);
  try {
    // A path that is missing fails in the constructor, and the error names the file.
    PluginHost plugin(::testing::TempDir() + "/no-such-module.so");
    ADD_FAILURE() << "loaded";
  } catch (const TestKitError& error) {
    EXPECT_NE(std::string(error.what()).find("no-such-module.so"), std::string::npos) << error.what();
  }
}

// --- MusicXML in ------------------------------------------------------------

TEST(MusicXmlTest, AScoreReadFromAFileSpellsAsWrittenAndRuns) {
  PluginHost plugin(PluginHost::ModulePath("raise_step"));
  const std::string path = QX_TESTKIT_FIXTURES "/two-keys.musicxml";
  // A build without MusicXML support must refuse the file with TestKitError and then skips the
  // rest.
  if (!PluginHost::ReadsMusicXml()) {
    EXPECT_THROW(plugin.OpenMusicXml(path), TestKitError);
    GTEST_SKIP() << "this build reads no MusicXML";
  }
  // A missing file is refused before the real one is read.
  EXPECT_THROW(plugin.OpenMusicXml(::testing::TempDir() + "/missing.musicxml"), TestKitError);
  plugin.OpenMusicXml(path);
  const qx::testkit::Notes before = plugin.Notes();
  EXPECT_EQ(before.AllPitches(), (Pitches{"D4", "F#4", "A4", "D3", "Eb4", "G4", "Bb4", "A4", "C5", "Eb2"}));
  // Measure 1, staff 1, layer 0, at the half, is a rest.
  EXPECT_TRUE(before.At(1, 1, 0, edu::kHalf).IsRest());
  // Slots 1 and 2, measure 2 only.
  ASSERT_TRUE(plugin.Run(Region::Cells(1, 2, 2, 2)).Ok());
  // The first four pitches listed keep their spelling, and the other six each rise one diatonic
  // step.
  EXPECT_EQ(plugin.Notes().AllPitches(),
            (Pitches{"D4", "F#4", "A4", "D3", "F4", "Ab4", "C5", "B4", "D5", "F2"}));
  EXPECT_TRUE(plugin.Close().empty());
}

}  // namespace

// The built module, loaded into this test program as into the host.
#include <string>
#include <vector>

#include "testkit/TestKit.h"

namespace {

using qx::testkit::Clef;
using qx::testkit::Region;
using qx::testkit::ScoreBuilder;
namespace edu = qx::testkit::edu;
using Pitches = std::vector<std::string>;

class QxTemplateClassTest : public qx::testkit::PluginTest {
 protected:
  // Loads the module built for this project; the placeholder becomes the project's name.
  QxTemplateClassTest() : PluginTest("@NAME@") {}
};

TEST_F(QxTemplateClassTest, OffersOneMenuCommand) {
  const std::vector<qx::testkit::MenuItem> menu = Plugin().Menu();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].longName, "@TITLE@");
}

TEST_F(QxTemplateClassTest, RaisesTheNotesOfTheSelectionAnOctave) {
  // The builder takes the staff before the measure, while Notes takes the measure first, so
  // Chord(2, 1, ...) is read back as Pitches(1, 2, ...).
  Plugin().Open(ScoreBuilder()
                    .Staves({1, 2})
                    .Measures(2)
                    .Key(1, -1)  // F major
                    .Time(1, 3, 4)
                    .Clef(2, 1, Clef::Bass())
                    .Chord(1, 1, 0, 0, {"F4", "A4", "C5"}, edu::kHalf)
                    .Rest(1, 1, 0, edu::kHalf, edu::kQuarter)
                    .Chord(2, 1, 0, 0, {"F2", "C3"}, 3 * edu::kQuarter)
                    .Chord(1, 2, 0, 0, {"Bb4"}, 3 * edu::kQuarter));
  Run(Region::Cells(1, 1, 2, 1));  // both staves, measure 1
  const qx::testkit::Notes notes = Plugin().Notes();
  // A displacement of 7 diatonic steps is one octave, so F4, A4 and C5 become F5, A5 and C6.
  EXPECT_EQ(notes.Pitches(1, 1, 0, 0), (Pitches{"F5", "A5", "C6"}));
  EXPECT_TRUE(notes.At(1, 1, 0, edu::kHalf).IsRest());
  EXPECT_EQ(notes.Pitches(1, 2, 0, 0), (Pitches{"F3", "C4"}));
  EXPECT_EQ(notes.Pitches(2, 1, 0, 0), (Pitches{"Bb4"}));  // outside the selection
}

// "C#5" an octave higher: "C#6".
std::string OctaveHigher(const std::string& pitch) {
  // The octave starts at the first digit or minus sign. "Bb4" splits into "Bb" and "4", and "C-1"
  // splits into "C" and "-1", giving "C0". A pitch with neither makes substr throw
  // std::out_of_range.
  const std::size_t digits = pitch.find_first_of("-0123456789");
  return pitch.substr(0, digits) + std::to_string(std::stoi(pitch.substr(digits)) + 1);
}

TEST_F(QxTemplateClassTest, OnTheBundledScoreEveryNoteMovesUpAnOctave) {
  if (!qx::testkit::PluginHost::ReadsMusicXml())
    GTEST_SKIP() << "this build of the test kit reads no MusicXML";
  Plugin().OpenMusicXml(SCORES_DIR "/example.musicxml");
  const qx::testkit::Notes before = Plugin().Notes();
  ASSERT_FALSE(before.AllPitches().empty());
  Run();
  const qx::testkit::Notes after = Plugin().Notes();
  // Equal counts let entries be paired by index, which takes for granted that All() lists them in
  // the same order after the command.
  ASSERT_EQ(after.All().size(), before.All().size());
  for (std::size_t i = 0; i < before.All().size(); ++i) {
    const qx::testkit::NoteEntry& entry = before.All()[i];
    Pitches expected;
    for (const std::string& pitch : entry.pitches) expected.push_back(OctaveHigher(pitch));
    // Streaming the entry names the one that failed.
    EXPECT_EQ(after.All()[i].pitches, expected) << entry;
  }
}

}  // namespace

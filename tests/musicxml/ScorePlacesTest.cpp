/*
 * Checks how command-line texts name places in an imported score: measures by their printed
 * numbers, beats within the time signature in force, and parts and staves as slot lists. Each test
 * reads a generated two-part score, then compares the results or the message of the MusicXmlError
 * the lookup throws. The option name passed last is the one those messages cite.
 */
#include "host/musicxml/ScorePlaces.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"

namespace {

using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;

// A score of one part whose measures carry these number attributes (and
// time signatures where given), each holding one whole-measure rest.
std::string Score(const std::vector<std::pair<std::string, std::string>>& measures) {
  // Part P1 is named Flute and P2 has no name, so a lookup by name can find only the first.
  std::string text =
      "<score-partwise><part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
      "<score-part id=\"P2\"/></part-list><part id=\"P1\">";
  for (const auto& [number, time] : measures) {
    // At divisions 2 a rest of 8 lasts four quarters, a full measure when no signature is given.
    text += "<measure number=\"" + number + "\"><attributes><divisions>2</divisions>" + time +
            "</attributes><note><rest/><duration>8</duration></note></measure>";
  }
  text += "</part><part id=\"P2\">";
  // P2 mirrors P1 measure for measure, unnumbered and with two staves, which gives it slots 2 and
  // 3 after the flute's slot 1.
  for (std::size_t m = 0; m < measures.size(); ++m) {
    text +=
        "<measure><attributes><staves>2</staves></attributes><note><rest/><duration>8</duration></note>"
        "</measure>";
  }
  return text + "</part></score-partwise>";
}

ImportedScore Read(const std::string& text) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(text, "places.musicxml", score);
  return score;
}

// The message of the error the call throws; empty when it throws none.
template <typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const MusicXmlError& error) {
    // Only MusicXmlError is caught; any other exception leaves the test.
    return error.what();
  }
  return "";
}

TEST(ScorePlacesTest, MeasureRangesByPrintedNumbers) {
  // Numbers with a hyphen of their own, a negative one, and one repeated far
  // apart (a second movement that begins again).
  const ImportedScore score =
      Read(Score({{"-1", ""}, {"1", ""}, {"1-2", ""}, {"3", ""}, {"1", ""}, {"4", ""}}));
  // Indexes are 1 for -1, 2 for 1, 3 for 1-2, 4 for 3, 5 for the second 1 and 6 for 4. A whole
  // text that matches a number is taken first; otherwise 1-2-3 splits after 1-2, the only split
  // leaving a number on both sides, and spaces around the parts are trimmed.
  const struct {
    const char* text;
    std::pair<int, int> measures;
  } cases[] = {
      {"1-2", {3, 3}},  // the number itself, though it holds a hyphen
      {"1-3", {2, 4}},  // the first measure numbered 1
      {"-1-1", {1, 2}}, {"3-4", {4, 6}},     {"1-2-3", {3, 4}},  // split where both sides are numbers
      {"4", {6, 6}},    {" 3 - 4 ", {4, 6}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::musicxml::MeasuresByNumber(score, c.text, "--measures"), c.measures) << c.text;
  }
  EXPECT_EQ(host::musicxml::MeasureLabel(score, 3), "1-2 (index 3)");
  EXPECT_EQ(host::musicxml::MeasureLabel(score, 4), "3 (index 4)");
}

TEST(ScorePlacesTest, AnUnknownNumberNamesTheNearestOnes) {
  const ImportedScore numbered = Read(Score({{"1", ""}, {"2", ""}, {"5", ""}, {"A", ""}}));
  const ImportedScore unnumbered = Read(Score({{"", ""}, {"", ""}}));
  // An unknown number names its neighbours when there are any, otherwise the first and last
  // numbers; either end of a range may be the unknown one, and a range running backwards is
  // refused.
  const struct {
    const ImportedScore& score;
    const char* text;
    const char* message;
  } cases[] = {
      {numbered, "3", "--measures: no measure is numbered \"3\" (nearest: 2, 5)"},
      {numbered, "9", "(nearest: 5)"},
      {numbered, "B", "(the score's measures are numbered 1 to A)"},
      {numbered, "2-9", "no measure is numbered \"9\""},
      {numbered, "9-2", "no measure is numbered \"9\""},
      {numbered, "5-1", "measure \"1\" comes before measure \"5\""},
      {unnumbered, "3", "(nearest: 2)"},  // measures without numbers go by their indexes
  };
  for (const auto& c : cases) {
    const std::string message =
        ErrorOf([&] { host::musicxml::MeasuresByNumber(c.score, c.text, "--measures"); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
  EXPECT_EQ(host::musicxml::MeasuresByNumber(unnumbered, "2", "--measures"), (std::pair{2, 2}));
}

TEST(ScorePlacesTest, BeatsCountInTheTimeSignatureInForce) {
  const std::string composite = "<time><beats>3+2</beats><beat-type>8</beat-type></time>";
  const std::string cut = "<time><beats>2</beats><beat-type>2</beat-type></time>";
  const std::string free = "<time><senza-misura/></time>";
  // 4/4 without a signature; 3+2/8 (five eighths); 2/2; senza misura keeps 2/2.
  const ImportedScore score = Read(Score({{"1", ""}, {"2", composite}, {"3", cut}, {"4", free}}));
  // A quarter is 1024 EDU. 1:4.5 is 3.5 quarters, 3584; in 3+2/8 a beat is an eighth, 512, so 2:5
  // is 4 * 512 = 2048 and 3/2 is half an eighth, 256; in 2/2 a beat is 2048, so 4:2.25 under the
  // kept 2/2 is 1.25 * 2048 = 2560; 1.333333 gives 0.333333 * 1024, cut to 341.
  const struct {
    const char* text;
    int measure;
    int position;
  } places[] = {
      {"1:1", 1, 0},    {"1:4.5", 1, 3584},  {"2:5", 2, 2048},       {"2:3/2", 2, 256},
      {"3:2", 3, 2048}, {"4:2.25", 4, 2560}, {"1:1.333333", 1, 341},
  };
  for (const auto& p : places) {
    const host::musicxml::BeatPlace place = host::musicxml::PlaceOfBeat(score, p.text, "--from");
    EXPECT_EQ(place.measure, p.measure) << p.text;
    EXPECT_EQ(place.position, p.position) << p.text;
  }
  EXPECT_EQ(host::musicxml::BeatText(host::musicxml::BeatAt(score, 2, 2048)), "5");
  // BeatAt turns a position back into a beat; BeatText shows a whole beat without decimals and 341
  // as 1.333, not the 1.333333 it came from.
  EXPECT_EQ(host::musicxml::BeatText(host::musicxml::BeatAt(score, 1, 341)), "1.333");
  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"2:6", "beat 6 is past measure 2, which has 5 beats in 3+2/8"},
      {"3:3", "which has 2 beats in 2/2"},
      {"1:0.5", "expected a beat from 1"},
      {"1:1/0", "expected a beat from 1"},
      {"1:x", "expected a beat from 1"},
      {"7:1", "no measure is numbered \"7\""},
  };
  for (const auto& e : errors) {
    const std::string message = ErrorOf([&] { host::musicxml::PlaceOfBeat(score, e.text, "--from"); });
    EXPECT_NE(message.find(e.message), std::string::npos) << e.text << ": " << message;
  }
}

TEST(ScorePlacesTest, PartsAndTheirStavesByNameOrId) {
  // Flute is slot 1; the unnamed part P2 has slots 2 and 3.
  const ImportedScore score = Read(Score({{"1", ""}}));
  EXPECT_EQ(host::musicxml::SlotsOfParts(score, "Flute", "--parts"), (std::vector<int>{1}));
  // Parts listed out of order still give ascending slots, and a part covers all its staves.
  EXPECT_EQ(host::musicxml::SlotsOfParts(score, "P2,P1", "--parts"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(host::musicxml::SlotsOfStaves(score, "P2:2", "--staves"), (std::vector<int>{3}));
  // Overlapping selections collapse: slot 1 named twice and slot 3 give just 1 and 3.
  EXPECT_EQ(host::musicxml::SlotsOfStaves(score, "3,1-1,Flute:1", "--staves"), (std::vector<int>{1, 3}));
  EXPECT_EQ(host::musicxml::SlotRuns({1, 3}), (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}}));
  EXPECT_EQ(host::musicxml::SlotRuns({1, 2, 3}), (std::vector<std::pair<int, int>>{{1, 3}}));
  // A staff range must lie within the three slots and not run backwards; a part's staff number
  // must be one the part has.
  const struct {
    const char* option;
    const char* text;
    const char* message;
  } errors[] = {
      {"--parts", "Oboe", "no part is named \"Oboe\" (the parts: P1 \"Flute\", P2)"},
      {"--parts", "flute", "no part is named \"flute\""},  // names as written
      {"--staves", "P2:3", "part \"P2\" has staves 1 to 2, got P2:3"},
      {"--staves", "Flute:0", "part \"Flute\" has staves 1 to 1"},
      {"--staves", "2-4", "expected slots A-B with 1 <= A <= B <= 3"},
      {"--staves", "3-2", "expected slots A-B"},
  };
  for (const auto& e : errors) {
    const std::string message = ErrorOf([&] {
      if (std::string(e.option) == "--parts") {
        host::musicxml::SlotsOfParts(score, e.text, e.option);
      } else {
        host::musicxml::SlotsOfStaves(score, e.text, e.option);
      }
    });
    EXPECT_NE(message.find(e.message), std::string::npos) << e.text << ": " << message;
  }
}

}  // namespace

// A plug-in reads real scores through the framework: every note spelled
// back to the step and alteration the file wrote, staff names and
// transpositions, in every key and in transposing parts.
#if defined(QX_HAVE_MUSICXML)

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/PluginFixture.h"
#include "host/musicxml/MusicXmlReader.h"
#include "interface/RecordTags.h"

namespace {

using host::musicxml::ImportedScore;

class ScoreReportTest : public qxtest::PluginTest {
 protected:
  ScoreReportTest() : PluginTest("QX_SCORE_REPORT_PLUGIN_PATH") {}

  // Runs the report plug-in on the whole score; its lines that begin with
  // the word, without the word.
  std::vector<std::string> Report(ImportedScore& score, const std::string& word) {
    score.document.Records().Put(quavix::tag::kRawText, host::NumberedKey(900), std::string(1, '\0'));
    const EREGION whole = score.document.WholeDocument();
    session().Open(std::move(score.document));
    std::uint32_t flags = 0;
    plugin->Init(&flags);
    Invoke(whole);
    const std::string* text = document().Records().Find(quavix::tag::kRawText, host::NumberedKey(900));
    score.document = std::move(document());
    std::vector<std::string> lines;
    if (text == nullptr) return lines;
    std::istringstream in(text->c_str());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(word + " ", 0) == 0) lines.push_back(line.substr(word.size() + 1));
    }
    return lines;
  }
};

// The notes as the file writes them, in the order the plug-in meets them:
// measure by measure, staff by staff, layer by layer.
std::vector<std::string> WrittenNotes(const ImportedScore& score) {
  const host::Document& doc = score.document;
  std::vector<std::string> notes;
  for (int measure = 1; measure <= doc.MeasureCount(); ++measure) {
    for (int slot = 1; slot <= doc.StaffCount(); ++slot) {
      for (int layer = 0; layer < doc.MaxLayers(); ++layer) {
        for (const EXENTRY& entry : doc.Entries(slot, measure, layer)) {
          if ((entry.flags & quavix::entryflag::kNoteEntry) == 0) continue;
          const host::musicxml::EntryOrigin* origin = score.OriginOf(std::uint32_t{entry.entryNumber});
          for (int i = 0; i < entry.noteCount; ++i) {
            const host::musicxml::WrittenPitch& pitch = origin->pitches[static_cast<std::size_t>(i)];
            notes.push_back(std::to_string(measure) + " " + std::to_string(slot) + " " + std::to_string(layer) +
                            " " + std::to_string(entry.position) + " " + std::to_string(i + 1) + " " +
                            std::string(1, pitch.step) + " " + std::to_string(pitch.alter));
          }
        }
      }
    }
  }
  return notes;
}

TEST_F(ScoreReportTest, EveryNoteOfEveryCorpusScoreSpellsAsWritten) {
  int scores = 0;
  std::size_t notes = 0;
  for (const auto& file : std::filesystem::directory_iterator(QX_CORPUS_DIR)) {
    if (file.path().extension() != ".xml" && file.path().extension() != ".musicxml") continue;
    SCOPED_TRACE(file.path().filename().string());
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(file.path().string(), score);
    const std::vector<std::string> expected = WrittenNotes(score);
    // Unpitched notes have a display position, not a pitch: their letter is
    // still spelled, their alteration is 0 as written.
    EXPECT_EQ(Report(score, "note"), expected);
    notes += expected.size();
    ++scores;
    TearDown();
    SetUp();
  }
  EXPECT_GT(scores, 50);
  EXPECT_GT(notes, 5000u);
}

// Semitones of a diatonic interval from C in C major.
int MajorSemitones(int steps) {
  static const int kScale[] = {0, 2, 4, 5, 7, 9, 11};
  const int octaves = steps >= 0 ? steps / 7 : -((-steps + 6) / 7);
  return 12 * octaves + kScale[steps - 7 * octaves];
}

TEST_F(ScoreReportTest, TransposingPartsReadTheirNamesAndIntervals) {
  ImportedScore score;
  host::musicxml::ReadMusicXmlFile(QX_CORPUS_DIR "/72a-TransposingInstruments.xml", score);
  std::vector<std::string> expected;
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const host::musicxml::StaffOrigin& staff = score.staves[s];
    expected.push_back(std::to_string(s + 1) + " " + std::to_string(staff.diatonic) + " " +
                       std::to_string(staff.chromatic - MajorSemitones(staff.diatonic)) + " " + staff.partName);
  }
  EXPECT_EQ(Report(score, "staff"), expected);
  // A trumpet in B flat: a step down, lowered by one; a horn in E flat: a
  // sixth down, lowered by one; the piano: none.
  EXPECT_EQ(expected[0], "1 -1 -1 Trumpet in Bb");
  EXPECT_EQ(expected[1], "2 -5 -1 Horn in Eb");
  EXPECT_EQ(expected[2], "3 0 0 Piano");
}

}  // namespace

#endif

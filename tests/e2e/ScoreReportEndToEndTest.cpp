// A plug-in reads real scores through the framework: every note spelled
// back to the step and alteration the file wrote, staff names and
// transpositions, in every key and in transposing parts.

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/PluginFixture.h"
#include "host/musicxml/MusicXmlReader.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"

namespace {

using host::musicxml::ImportedScore;

class ScoreReportTest : public qxtest::PluginTest {
 protected:
  ScoreReportTest() : PluginTest("score_report_plugin") {}

  // Runs the report plug-in on the whole score; its lines that begin with
  // the word, without the word.
  std::vector<std::string> Report(ImportedScore& score, const std::string& word) {
    // A one-byte raw text numbered 900 is put in before the document opens; the plug-in writes its
    // report there, and it is read back after the run.
    score.document.Records().Put(quavix::tag::kRawText, host::NumberedKey(900), std::string(1, '\0'));
    // The region is taken before the document is moved into the session.
    const EREGION whole = score.document.WholeDocument();
    session().Open(std::move(score.document));
    std::uint32_t flags = 0;
    plugin->Init(&flags);
    Invoke(whole);
    const std::string* text = document().Records().Find(quavix::tag::kRawText, host::NumberedKey(900));
    // The document is moved back, so the caller can inspect the score or call Report on it again,
    // as the staff-list test does.
    score.document = std::move(document());
    std::vector<std::string> lines;
    // With no report the list is empty, and the mismatch shows in the caller's expectation.
    if (text == nullptr) return lines;
    // c_str stops at the first NUL, so the text ends where the first NUL byte lies.
    std::istringstream in(text->c_str());
    for (std::string line; std::getline(in, line);) {
      // rfind at position 0 is a prefix test. For the word "note", the line "note 1 1 0 0 1 C 0"
      // gives "1 1 0 0 1 C 0".
      if (line.rfind(word + " ", 0) == 0) lines.push_back(line.substr(word.size() + 1));
    }
    return lines;
  }
};

// The notes as the file writes them, in the order the plug-in meets them:
// measure by measure, staff by staff, layer by layer.
std::vector<std::string> WrittenNotes(const ImportedScore& score) {
  // Each line reads: measure, staff slot, layer, position, 1-based note index, written step and
  // alteration. Entries without the note flag, such as rests, are skipped.
  const host::Document& doc = score.document;
  std::vector<std::string> notes;
  for (int measure = 1; measure <= doc.MeasureCount(); ++measure) {
    for (int slot = 1; slot <= doc.StaffCount(); ++slot) {
      for (int layer = 0; layer < doc.MaxLayers(); ++layer) {
        for (const EXENTRY& entry : doc.Entries(slot, measure, layer)) {
          if ((entry.flags & quavix::entryflag::kNoteEntry) == 0) continue;
          // Every note entry must have an origin with at least noteCount pitches, because neither
          // is checked before use.
          const host::musicxml::EntryOrigin* origin = score.OriginOf(std::uint32_t{entry.entryNumber});
          for (int i = 0; i < entry.noteCount; ++i) {
            const host::musicxml::WrittenPitch& pitch = origin->pitches[static_cast<std::size_t>(i)];
            notes.push_back(std::to_string(measure) + " " + std::to_string(slot) + " " +
                            std::to_string(layer) + " " + std::to_string(entry.position) + " " +
                            std::to_string(i + 1) + " " + std::string(1, pitch.step) + " " +
                            std::to_string(pitch.alter));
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
  // Directory order is unspecified, but each file is compared alone, so the order does not matter.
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
    // The fixture is reset so the next score opens in a fresh session with a freshly loaded
    // plug-in.
    TearDown();
    SetUp();
  }
  // These lower bounds fail if the corpus directory is missing or nearly empty.
  EXPECT_GT(scores, 50);
  EXPECT_GT(notes, 5000u);
}

// Semitones of a diatonic interval from C in C major.
int MajorSemitones(int steps) {
  static const int kScale[] = {0, 2, 4, 5, 7, 9, 11};
  // The octave count rounds toward minus infinity, so the scale index is always 0 to 6. For steps
  // −5: octaves = −((5 + 6) / 7) = −1, index 2, giving −12 + 4 = −8. For steps 9: octaves 1, index
  // 2, giving 16.
  const int octaves = steps >= 0 ? steps / 7 : -((-steps + 6) / 7);
  return 12 * octaves + kScale[steps - 7 * octaves];
}

TEST_F(ScoreReportTest, TransposingPartsReadTheirNamesAndIntervals) {
  ImportedScore score;
  host::musicxml::ReadMusicXmlFile(QX_CORPUS_DIR "/72a-TransposingInstruments.xml", score);
  std::vector<std::string> expected;
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const host::musicxml::StaffOrigin& staff = score.staves[s];
    // The chromatic interval minus the major interval gives the alteration. For the trumpet,
    // diatonic −1 gives −1 semitone, so a chromatic −2 yields the expected −1.
    expected.push_back(std::to_string(s + 1) + " " + std::to_string(staff.diatonic) + " " +
                       std::to_string(staff.chromatic - MajorSemitones(staff.diatonic)) + " " +
                       staff.partName);
  }
  EXPECT_EQ(Report(score, "staff"), expected);
  // A trumpet in B flat: a step down, lowered by one; a horn in E flat: a
  // sixth down, lowered by one; the piano: none.
  EXPECT_EQ(expected[0], "1 -1 -1 Trumpet in Bb");
  EXPECT_EQ(expected[1], "2 -5 -1 Horn in Eb");
  EXPECT_EQ(expected[2], "3 0 0 Piano");
}

// The expressions and MIDI expressions as the host stores them, cell by
// cell in the order the browsers go (measure, staff, incident), inside the
// region's positions; each with its text or kind and value.
struct Markings {
  // Lines of "measure staff position text" for expressions and "measure staff position kind value"
  // for MIDI expressions.
  std::vector<std::string> expressions, midi;
};

// Follows the definition to its text block and then to its expression text. Any missing link gives
// an empty string.
std::string StoredText(const host::RecordStore& store, std::uint16_t definition) {
  EDTTextExpressionDef def{};
  EDTTextBlock2004 block{};
  if (!host::musicxml::RecordFrom(store.Find(quavix::tag::kTextExpressionDef, host::NumberedKey(definition)),
                                  def) ||
      !host::musicxml::RecordFrom(store.Find(quavix::tag::kTextBlock, host::NumberedKey(def.textBlock)),
                                  block))
    return "";
  const std::string* text = store.Find(quavix::tag::kExpressionText,
                                       host::NumberedKey(static_cast<std::uint16_t>(block.rawTextNumber)));
  return text != nullptr ? std::string(text->c_str()) : "";
}

Markings StoredMarkings(const host::Document& doc, int firstPosition) {
  const host::RecordStore& store = doc.Records();
  Markings markings;
  for (int measure = 1; measure <= doc.MeasureCount(); ++measure) {
    for (int staff = 1; staff <= doc.StaffCount(); ++staff) {
      // Only measure 1 is filtered by the start position; later measures keep all their markings.
      const auto inside = [&](std::int32_t position) { return measure != 1 || position >= firstPosition; };
      // Expressions are keyed by measure and incident, not by staff, so each measure's list is
      // walked once per staff and filtered by its staff field. The walk stops at the first missing
      // incident.
      for (std::uint16_t incident = 0;; ++incident) {
        EDTExpression expression{};
        if (!host::musicxml::RecordFrom(
                store.Find(quavix::tag::kExpression, host::NumberedKey(static_cast<std::uint16_t>(measure),
                                                                       static_cast<std::int16_t>(incident))),
                expression))
          break;
        // The position is split into two 16-bit halves: high 1 and low 512 give 66048.
        const std::int32_t position = expression.positionHigh * 65536 + expression.positionLow;
        if (expression.staff != staff || !inside(position)) continue;
        markings.expressions.push_back(std::to_string(measure) + " " + std::to_string(staff) + " " +
                                       std::to_string(position) + " " +
                                       StoredText(store, expression.textExpressionDef));
      }
      // MIDI expressions are keyed per cell, by staff, measure and incident, so no staff filter is
      // needed.
      for (std::uint16_t incident = 0;; ++incident) {
        EDTMidiExpression midi{};
        if (!host::musicxml::RecordFrom(
                store.Find(quavix::tag::kMidiExpression,
                           host::CellDetailKey(static_cast<std::uint16_t>(staff),
                                               static_cast<std::uint16_t>(measure), incident)),
                midi))
          break;
        if (!inside(midi.position)) continue;
        markings.midi.push_back(std::to_string(measure) + " " + std::to_string(staff) + " " +
                                std::to_string(midi.position) + " " + std::to_string(midi.kind) + " " +
                                std::to_string(midi.value));
      }
    }
  }
  return markings;
}

TEST_F(ScoreReportTest, ExpressionsAndMidiExpressionsAreListedCellByCell) {
  // Start 1024 must drop the markings in measure 1 that come before position 1024.
  for (const std::int32_t start : {0, 1024}) {
    SCOPED_TRACE(start);
    ImportedScore score;
    host::musicxml::ReadMusicXmlFile(QX_CORPUS_DIR "/lc4978382.musicxml", score);
    // The expected lists are taken before the document moves into the session.
    const Markings stored = StoredMarkings(score.document, start);
    EREGION region = score.document.WholeDocument();
    region.startPosition = start;
    score.document.Records().Put(quavix::tag::kRawText, host::NumberedKey(900), std::string(1, '\0'));
    session().Open(std::move(score.document));
    std::uint32_t flags = 0;
    plugin->Init(&flags);
    Invoke(region);
    const std::string* text = document().Records().Find(quavix::tag::kRawText, host::NumberedKey(900));
    ASSERT_NE(text, nullptr);
    std::vector<std::string> expressions, midi;
    std::istringstream in(text->c_str());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("expr ", 0) == 0) expressions.push_back(line.substr(5));
      if (line.rfind("midi ", 0) == 0) midi.push_back(line.substr(5));
    }
    EXPECT_EQ(expressions, stored.expressions);
    EXPECT_EQ(midi, stored.midi);
    EXPECT_GT(expressions.size(), 15u);
    EXPECT_GT(midi.size(), 10u);
    // What the file says: a tempo word and 65 quarter notes a minute at the
    // start of the first staff, mf on the second.
    const bool whole = start == 0;
    EXPECT_EQ(whole, std::find(expressions.begin(), expressions.end(), "1 1 0 Nicht zu schnell") !=
                         expressions.end());
    EXPECT_EQ(whole, std::find(expressions.begin(), expressions.end(), "1 2 0 mf") != expressions.end());
    // The mf at 2560 lies past both starts, so it is expected either way.
    EXPECT_NE(std::find(expressions.begin(), expressions.end(), "1 1 2560 mf"), expressions.end());
    // The first MIDI line must be this one only for the whole score.
    EXPECT_EQ(whole, !midi.empty() && midi[0] == "1 1 0 1 6500");
    TearDown();
    SetUp();
  }
}

TEST_F(ScoreReportTest, ADirectionForEveryStaffOfAPartIsSeenThroughItsStaffList) {
  // One part with two staves: the words name no staff, while the p names staff 2.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
      "<part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure number=\"1\">"
      "<attributes><divisions>1</divisions><staves>2</staves></attributes>"
      "<direction><direction-type><words>dolce</words></direction-type></direction>"
      "<direction><direction-type><dynamics><p/></dynamics></direction-type><staff>2</staff></direction>"
      "<note><rest/><duration>4</duration><staff>1</staff></note>"
      "</measure></part></score-partwise>\n";
  ImportedScore score;
  host::musicxml::ReadMusicXml(text, "lists.musicxml", score);
  // Without staff lists only the first staff has the words; with them both.
  EXPECT_EQ(Report(score, "seen"), (std::vector<std::string>{"1 2 1 2"}));
  // The second Report reuses the document that the first one moved back; the Put in Report
  // overwrites the earlier report text.
  EXPECT_EQ(Report(score, "expr"), (std::vector<std::string>{"1 1 0 dolce", "1 2 0 p"}));
}

TEST_F(ScoreReportTest, StaffSettingsInForceFollowTranspositionChanges) {
  ImportedScore score;
  host::musicxml::ReadMusicXmlFile(QX_CORPUS_DIR "/72c-TransposingInstruments-Change.xml", score);
  // Expected: the last change at or before each entry of a staff.
  const auto decode = [](std::uint16_t word) {
    const int interval = static_cast<std::int8_t>(word & 0xFF);
    // The low byte is the interval as a signed 8-bit value, so 0xFF is −1. Bits 8–11 are a signed
    // 4-bit alteration, so 0xF is 15 − 16 = −1 and 0x7 stays 7.
    const int alteration = (word >> 8 & 0xF) >= 8 ? static_cast<int>(word >> 8 & 0xF) - 16 : word >> 8 & 0xF;
    return word == 0 ? std::string("0 0") : std::to_string(interval) + " " + std::to_string(alteration);
  };
  std::vector<std::string> expected;
  std::set<int> changes;
  const host::Document& doc = score.document;
  for (int measure = 1; measure <= doc.MeasureCount(); ++measure) {
    for (int slot = 1; slot <= doc.StaffCount(); ++slot) {
      for (int layer = 0; layer < doc.MaxLayers(); ++layer) {
        for (const EXENTRY& entry : doc.Entries(slot, measure, layer)) {
          std::uint16_t word = 0;
          for (const host::musicxml::StaffSetting& setting :
               score.staves[static_cast<std::size_t>(slot - 1)].settings) {
            // The whole settings list is scanned and the last setting at or before the entry wins.
            // This gives the last change only if the settings are listed in score order.
            if (setting.measure < measure ||
                (setting.measure == measure && setting.position <= entry.position))
              word = setting.transposition;
          }
          // This collects the distinct words in force, so the final check can confirm the score
          // really changes its transposition.
          changes.insert(word);
          expected.push_back(std::to_string(measure) + " " + std::to_string(slot) + " " +
                             std::to_string(entry.position) + " " + decode(word));
        }
      }
    }
  }
  EXPECT_EQ(Report(score, "spec"), expected);
  EXPECT_GE(changes.size(), 2u);  // the score does change its transposition
}

}  // namespace

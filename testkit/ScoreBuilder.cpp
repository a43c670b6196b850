/*
 * Checks each builder call as it is given and records staves, measure and layer counts, hidden
 * layers, keys, time signatures, clefs, entries and tuplet starts for the host to build its
 * document from. Keys, times and clefs are kept in maps keyed by the measure they start in, and
 * the *At lookups go through InForce to find the one in force in any measure. Per-cell and
 * per-measure calls are checked against the staves, measure count and layer count given so far, so
 * Staves, Measures and Layers must come before the calls that name a staff, measure or layer.
 */
#include "testkit/ScoreBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "host/document/Document.h"
#include "host/musicxml/PitchMapping.h"

namespace qx::testkit {
namespace {

// Every rejection goes through here, so each std::invalid_argument message starts with
// "ScoreBuilder: ".
[[noreturn]] void Refuse(const std::string& what) { throw std::invalid_argument("ScoreBuilder: " + what); }

template <typename Value>
const Value& InForce(const std::map<int, Value>& byMeasure, int measure, const Value& before) {
  // upper_bound finds the first start strictly after the measure, and the one before it is the
  // last start at or before it. With keys at 1 and 5, measure 4 gives the key of 1 and measure 5
  // the key of 5. An empty map, or one whose starts all come later, gives `before`.
  const auto after = byMeasure.upper_bound(measure);
  return after == byMeasure.begin() ? before : std::prev(after)->second;
}

}  // namespace

ScoreBuilder& ScoreBuilder::Staves(const std::vector<int>& staffIds) {
  // The document's own checks: IDs the interface can carry, distinct.
  host::Document check;
  // A throwaway Document is used only for its SetStaves checks. Its message is rethrown with the
  // builder's prefix, and staffIds_ changes only when the check passes.
  try {
    check.SetStaves(staffIds);
  } catch (const std::invalid_argument& error) {
    Refuse(error.what());
  }
  staffIds_ = staffIds;
  return *this;
}

ScoreBuilder& ScoreBuilder::Measures(int count) {
  if (count < 1 || count > host::kMaxInt16)
    Refuse("a score has 1 to 32767 measures, not " + std::to_string(count));
  measures_ = count;
  return *this;
}

ScoreBuilder& ScoreBuilder::Layers(int count) {
  if (count < 1 || count > host::kMaxInt16)
    Refuse("a staff has 1 to 32767 layers, not " + std::to_string(count));
  layers_ = count;
  return *this;
}

ScoreBuilder& ScoreBuilder::HideLayer(int layer) {
  // The layer is checked against the layer count at the time of the call. A layer hidden twice is
  // recorded twice.
  if (layer < 0 || layer >= layers_) Refuse("no layer " + std::to_string(layer) + " to hide");
  hidden_.push_back(layer);
  return *this;
}

void ScoreBuilder::CheckMeasure(int measure) const {
  // measures_ starts at 0, so before Measures is given every measure is refused.
  if (measure < 1 || measure > measures_) {
    Refuse("measure " + std::to_string(measure) + " is not in the score (" + std::to_string(measures_) +
           " measures; give Measures first)");
  }
}

void ScoreBuilder::CheckCell(int staffId, int measure, int layer) const {
  if (std::find(staffIds_.begin(), staffIds_.end(), staffId) == staffIds_.end()) {
    Refuse("no staff with ID " + std::to_string(staffId) + " (give Staves first)");
  }
  CheckMeasure(measure);
  if (layer < 0 || layer >= layers_) {
    Refuse("layer " + std::to_string(layer) + " is not in the score (layers count from 0 to " +
           std::to_string(layers_ - 1) + ")");
  }
}

ScoreBuilder& ScoreBuilder::Key(int measure, int fifths, bool minor) {
  CheckMeasure(measure);
  // The measure record keeps the accidentals in one signed byte.
  if (fifths < -7 || fifths > 7) Refuse("a key has 7 flats to 7 sharps, not " + std::to_string(fifths));
  keys_[measure] = {fifths, minor};
  return *this;
}

ScoreBuilder& ScoreBuilder::Time(int measure, int beats, int beatType) {
  CheckMeasure(measure);
  // x & (x - 1) clears the lowest set bit and is 0 only for a power of two: 8 & 7 == 0, but 6 & 5
  // == 4. With the cap of 64, beatType is one of 1, 2, 4, 8, 16, 32 or 64.
  const bool powerOfTwo = beatType > 0 && (beatType & (beatType - 1)) == 0;
  if (beats < 1 || beats > 64 || !powerOfTwo || beatType > 64) {
    Refuse("no time signature " + std::to_string(beats) + "/" + std::to_string(beatType));
  }
  times_[measure] = {beats, beatType};
  return *this;
}

ScoreBuilder& ScoreBuilder::Clef(int staffId, int measure, const testkit::Clef& clef) {
  // Layer 0 is passed only so CheckCell can check the staff and the measure. It always passes, as
  // at least one layer is required.
  CheckCell(staffId, measure, 0);
  const bool known = clef.sign == 'G' || clef.sign == 'F' || clef.sign == 'C' || clef.sign == 'P';
  if (!known || clef.line < 1 || clef.line > 5 || clef.octaveChange < -2 || clef.octaveChange > 2) {
    Refuse(std::string("no clef ") + clef.sign + " on line " + std::to_string(clef.line));
  }
  clefs_[staffId][measure] = clef;
  return *this;
}

ScoreBuilder& ScoreBuilder::Chord(int staffId, int measure, int layer, std::int32_t position,
                                  const std::vector<std::string>& pitches, std::int32_t duration) {
  CheckCell(staffId, measure, layer);
  // Each pitch is parsed only to check that it reads. The strings themselves are stored.
  if (pitches.empty() || pitches.size() > 12) Refuse("a chord has 1 to 12 pitches; use Rest for none");
  for (const std::string& pitch : pitches) {
    if (!host::musicxml::ParseScientificPitch(pitch)) {
      Refuse("\"" + pitch + "\" is no pitch (write it as C4, F#5, Bb3)");
    }
  }
  // Only the sign of the position and duration is checked here, not whether the entry fits in its
  // measure.
  if (position < 0 || duration <= 0) Refuse("an entry needs a position of 0 or more and a duration above 0");
  entries_.push_back({staffId, measure, layer, position, duration, pitches});
  return *this;
}

ScoreBuilder& ScoreBuilder::Rest(int staffId, int measure, int layer, std::int32_t position,
                                 std::int32_t duration) {
  CheckCell(staffId, measure, layer);
  if (position < 0 || duration <= 0) Refuse("an entry needs a position of 0 or more and a duration above 0");
  entries_.push_back({staffId, measure, layer, position, duration, {}});
  return *this;
}

ScoreBuilder& ScoreBuilder::Tuplet(int staffId, int measure, int layer, std::int32_t position, int actual,
                                   int normal, std::int32_t span) {
  CheckCell(staffId, measure, layer);
  if (actual < 1 || normal < 1 || span <= 0) Refuse("a tuplet needs note counts and a span above 0");
  // Whether an entry starts at this position is not checked here.
  tuplets_.push_back({staffId, measure, layer, position, actual, normal, span});
  return *this;
}

ScoreBuilder::KeySignature ScoreBuilder::KeyAt(int measure) const {
  return InForce(keys_, measure, KeySignature{});
}

ScoreBuilder::TimeSignature ScoreBuilder::TimeAt(int measure) const {
  return InForce(times_, measure, TimeSignature{});
}

testkit::Clef ScoreBuilder::ClefAt(int staffId, int measure) const {
  const auto staff = clefs_.find(staffId);
  // A staff with no clef given reads as the default Clef, the treble clef.
  return staff == clefs_.end() ? testkit::Clef{} : InForce(staff->second, measure, testkit::Clef{});
}

std::int32_t ScoreBuilder::MeasureLength(int measure) const {
  const TimeSignature time = TimeAt(measure);
  // In 3/4 this is 3 * 4096 / 4 = 3072, and in 6/8 it is 6 * 4096 / 8 = 3072. The division is
  // exact because every allowed beatType divides 4096.
  return time.beats * edu::kWhole / time.beatType;
}

}  // namespace qx::testkit

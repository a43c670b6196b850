/// @file
/// Builds the document a plug-in test runs on, in a few readable lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qx::testkit {

/// Durations and positions count in EDU: 1024 to a quarter note.
namespace edu {
inline constexpr std::int32_t kWhole = 4096;     ///< a whole note
inline constexpr std::int32_t kHalf = 2048;      ///< a half note
inline constexpr std::int32_t kQuarter = 1024;   ///< a quarter note
inline constexpr std::int32_t kEighth = 512;     ///< an eighth note
inline constexpr std::int32_t kSixteenth = 256;  ///< a sixteenth note
}  // namespace edu

/// A clef as written: its sign ('G', 'F', 'C', or 'P' for percussion), the
/// staff line it sits on, counted from the bottom, and its octave change.
struct Clef {
  char sign = 'G';       ///< 'G', 'F', 'C' or 'P'
  int line = 2;          ///< the line the clef sits on, 1 the lowest
  int octaveChange = 0;  ///< -1 for an octave lower (tenor voice G clef), +1 for higher

  static Clef Treble() { return {'G', 2, 0}; }  ///< the G clef on line 2
  static Clef Bass() { return {'F', 4, 0}; }    ///< the F clef on line 4
  static Clef Alto() { return {'C', 3, 0}; }    ///< the C clef on line 3
  static Clef Tenor() { return {'C', 4, 0}; }   ///< the C clef on line 4
};

/// A score for a plug-in to run on: staves, measures with their keys, time
/// signatures and clefs, and the entries of each staff, measure and layer.
///
///     using namespace qx::testkit;
///     ScoreBuilder score;
///     score.Staves({1, 2})
///         .Measures(2)
///         .Key(1, 2)                // D major from measure 1 on
///         .Time(1, 3, 4)            // 3/4 from measure 1 on
///         .Clef(2, 1, Clef::Bass())  // staff 2 in the bass clef
///         .Chord(1, 1, 0, 0, {"D4", "F#4", "A4"}, edu::kHalf)
///         .Rest(1, 1, 0, edu::kHalf, edu::kQuarter);
///
/// Staves are named by their staff IDs, given in score order (their slots
/// count from 1 in that order); measures count from 1; layers from 0, as
/// the interface counts them (a user calls layer 0 "layer 1"). Pitches are
/// written as spelled ("C4" is middle C, "F#5", "Bb3", "Ebb2"); the builder
/// turns them into the host's records from the key in force in their
/// measure. A key, a time signature or a clef holds from its measure on,
/// until the next one; before any is given, C major, 4/4 and the treble
/// clef. Everything is checked when it is given or when the score is
/// opened, and a mistake throws std::invalid_argument naming it: a staff,
/// measure or layer the score lacks, a pitch that does not read, an entry
/// that runs past its measure, a tuplet without an entry to start it.
class ScoreBuilder {
 public:
  /// The staves, by staff ID in score order (IDs 1 to 32767, distinct).
  ScoreBuilder& Staves(const std::vector<int>& staffIds);
  /// How many measures the score has.
  ScoreBuilder& Measures(int count);
  /// How many layers each staff has (4 unless told).
  ScoreBuilder& Layers(int count);
  /// A layer the host reports hidden: a plug-in's walks pass it by.
  ScoreBuilder& HideLayer(int layer);

  /// The key from `measure` on: `fifths` sharps (positive) or flats
  /// (negative), major or minor.
  ScoreBuilder& Key(int measure, int fifths, bool minor = false);
  /// The time signature from `measure` on: `beats` over `beatType`. A
  /// measure lasts beats * 4096 / beatType EDU; no entry may run past it.
  ScoreBuilder& Time(int measure, int beats, int beatType);
  /// The clef of a staff from `measure` on.
  ScoreBuilder& Clef(int staffId, int measure, const testkit::Clef& clef);

  /// A chord (or a single note) of 1 to 12 pitches at `position` in the
  /// measure, lasting `duration` EDU. Its notes get the IDs 1, 2, ... in
  /// the order given.
  ScoreBuilder& Chord(int staffId, int measure, int layer, std::int32_t position,
                      const std::vector<std::string>& pitches, std::int32_t duration = edu::kQuarter);
  /// A rest at `position`, lasting `duration` EDU.
  ScoreBuilder& Rest(int staffId, int measure, int layer, std::int32_t position,
                     std::int32_t duration = edu::kQuarter);
  /// A tuplet that starts with the entry at `position`: `actual` notes in
  /// the time of `normal`, spanning `span` EDU from that entry on (three
  /// eighth-note triplets: 3, 2, 1024). Give the entries their real
  /// durations (a third of 1024 each, with the remainder on the last).
  ScoreBuilder& Tuplet(int staffId, int measure, int layer, std::int32_t position, int actual, int normal,
                       std::int32_t span);

  /// What was given, for the host to make its document from. A plug-in
  /// test does not need these.
  struct Entry {
    int staffId = 0, measure = 0, layer = 0;
    std::int32_t position = 0, duration = 0;
    std::vector<std::string> pitches;  ///< empty for a rest
  };
  struct TupletStart {
    int staffId = 0, measure = 0, layer = 0;
    std::int32_t position = 0;
    int actual = 0, normal = 0;
    std::int32_t span = 0;
  };
  struct KeySignature {
    int fifths = 0;
    bool minor = false;
  };
  struct TimeSignature {
    int beats = 4, beatType = 4;
  };
  const std::vector<int>& StaffIds() const { return staffIds_; }
  int MeasureCount() const { return measures_; }
  int LayerCount() const { return layers_; }
  const std::vector<int>& HiddenLayers() const { return hidden_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  const std::vector<TupletStart>& Tuplets() const { return tuplets_; }
  /// The key, time signature and clef in force in a measure.
  KeySignature KeyAt(int measure) const;
  TimeSignature TimeAt(int measure) const;
  testkit::Clef ClefAt(int staffId, int measure) const;
  /// How long a measure lasts, in EDU, by its time signature.
  std::int32_t MeasureLength(int measure) const;

 private:
  void CheckCell(int staffId, int measure, int layer) const;
  void CheckMeasure(int measure) const;

  std::vector<int> staffIds_;
  int measures_ = 0;
  int layers_ = 4;
  std::vector<int> hidden_;
  std::map<int, KeySignature> keys_;                   // by the measure they start in
  std::map<int, TimeSignature> times_;                 // by the measure they start in
  std::map<int, std::map<int, testkit::Clef>> clefs_;  // by staff ID, then measure
  std::vector<Entry> entries_;
  std::vector<TupletStart> tuplets_;
};

}  // namespace qx::testkit

/// @file
/// The entries of the open document as a test reads them back: by measure,
/// staff, layer and position, with spelled pitches.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qx::testkit {

/// One entry (a note, a chord or a rest) as the document holds it.
struct NoteEntry {
  int measure = 0;            ///< from 1
  int staffId = 0;            ///< the staff's ID, not its slot
  int layer = 0;              ///< from 0, as the interface counts
  std::int32_t position = 0;  ///< in the measure, in EDU
  std::int32_t duration = 0;  ///< in EDU
  std::uint32_t number = 0;   ///< the entry number the host gave it
  bool inTuplet = false;      ///< a tuplet starts here
  /// Its pitches, spelled from its measure's key ("C#5", middle C is "C4"),
  /// lowest first; empty for a rest.
  std::vector<std::string> pitches;

  bool IsRest() const { return pitches.empty(); }
  bool operator==(const NoteEntry& other) const = default;
};

/// "measure 2, staff 1, layer 0, position 512: C4 E4 G4 (1024)", as a
/// failing expectation prints it.
std::ostream& operator<<(std::ostream& out, const NoteEntry& entry);

/// Every entry of the document, in score order: by measure, then staff in
/// slot order, then layer, then position.
class Notes {
 public:
  Notes() = default;
  explicit Notes(std::vector<NoteEntry> entries) : entries_(std::move(entries)) {}

  /// Every entry. On a temporary (`for (auto& e : plugin.Notes().All())`)
  /// a copy, so that the loop does not run over a destroyed list.
  const std::vector<NoteEntry>& All() const& { return entries_; }
  std::vector<NoteEntry> All() && { return std::move(entries_); }
  /// The entries of one staff, measure and layer, in time order.
  std::vector<NoteEntry> In(int measure, int staffId, int layer) const;
  /// The entry at a position; throws std::out_of_range naming the place
  /// when there is none (two at one position, as grace notes have: the
  /// first).
  const NoteEntry& At(int measure, int staffId, int layer, std::int32_t position) const;
  /// Its pitches, lowest first; empty for a rest. Throws as At does.
  std::vector<std::string> Pitches(int measure, int staffId, int layer, std::int32_t position) const;
  /// Every pitch of the document, in score order, one after another.
  std::vector<std::string> AllPitches() const;

 private:
  std::vector<NoteEntry> entries_;
};

}  // namespace qx::testkit

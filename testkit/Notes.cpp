/*
 * Reads back a flat list of entries in the order it was given. Each lookup scans the whole list
 * and filters by measure, staff and layer, plus position for a single entry, so results keep that
 * order. The stream operator formats one entry for a failing expectation.
 */
#include "testkit/Notes.h"

#include <ostream>
#include <stdexcept>

namespace qx::testkit {

std::ostream& operator<<(std::ostream& out, const NoteEntry& entry) {
  out << "measure " << entry.measure << ", staff " << entry.staffId << ", layer " << entry.layer
      << ", position " << entry.position << ":";
  // A rest prints "rest", and having no pitches it prints nothing after that.
  if (entry.IsRest()) out << " rest";
  for (const std::string& pitch : entry.pitches) out << ' ' << pitch;
  return out << " (" << entry.duration << (entry.inTuplet ? ", starts a tuplet)" : ")");
}

std::vector<NoteEntry> Notes::In(int measure, int staffId, int layer) const {
  std::vector<NoteEntry> found;
  for (const NoteEntry& entry : entries_) {
    if (entry.measure == measure && entry.staffId == staffId && entry.layer == layer) found.push_back(entry);
  }
  return found;
}

const NoteEntry& Notes::At(int measure, int staffId, int layer, std::int32_t position) const {
  for (const NoteEntry& entry : entries_) {
    // The first match wins, so of two entries at one position the earlier in the list is returned.
    if (entry.measure == measure && entry.staffId == staffId && entry.layer == layer &&
        entry.position == position)
      return entry;
  }
  // Throws instead of returning, because a reference has nothing to point at when there is no
  // match.
  throw std::out_of_range("no entry at measure " + std::to_string(measure) + ", staff " +
                          std::to_string(staffId) + ", layer " + std::to_string(layer) + ", position " +
                          std::to_string(position));
}

std::vector<std::string> Notes::Pitches(int measure, int staffId, int layer, std::int32_t position) const {
  // The result is a copy of the entry's pitches, and it throws just as At does.
  return At(measure, staffId, layer, position).pitches;
}

std::vector<std::string> Notes::AllPitches() const {
  std::vector<std::string> all;
  for (const NoteEntry& entry : entries_) all.insert(all.end(), entry.pitches.begin(), entry.pitches.end());
  return all;
}

}  // namespace qx::testkit

/*
 * Compares two snapshots of a document cell by cell, where a cell is one staff, measure and layer,
 * with the measure, slot and layer counts taken from the earlier snapshot. Cells the later
 * snapshot lacks are skipped. ChangesOutsideRegion first drops the entries inside the region from
 * both sides, then matches the remaining entries by number and reports each cell's first
 * difference as a readable line built by Describe and Music. ChangedEntries instead pairs entries
 * by index across the whole cell. Both use SameMusic, which never looks at the notes of a rest.
 */
#include "host/validate/RegionCheck.h"

#include <algorithm>

#include "host/validate/GeneratedDocument.h"

namespace host::validate {
namespace {

bool IsRest(const EXENTRY& entry) { return (entry.flags & quavix::entryflag::kNoteEntry) == 0; }

// The notes of an entry as a musician reads them: pitch and identity. Flags,
// stems and unused note records are the host's and the clean-up's.
bool SameMusic(const EXENTRY& a, const EXENTRY& b) {
  // Rests and note entries never match. Once both entries are rests, their note records are not
  // compared, so a placeholder note left on a rest by the clean-up counts as no change.
  if (a.entryNumber != b.entryNumber || a.position != b.position || a.duration != b.duration ||
      IsRest(a) != IsRest(b)) {
    return false;
  }
  if (IsRest(a)) return true;
  if (a.noteCount != b.noteCount) return false;
  // The clamp keeps reads inside the notes array even when noteCount exceeds kMaxNotesPerEntry.
  // The counts are already equal here, so both sides use the same bound.
  const int count = std::clamp(static_cast<int>(a.noteCount), 0, quavix::kMaxNotesPerEntry);
  for (int i = 0; i < count; ++i) {
    if (a.notes[i].displacement != b.notes[i].displacement ||
        a.notes[i].raiseLower != b.notes[i].raiseLower || a.notes[i].noteId != b.notes[i].noteId) {
      return false;
    }
  }
  return true;
}

// Each note shows its displacement, followed by a signed raise or lower when that is nonzero.
// Displacements 2 and -3 with raiseLower 1 and -1 give "notes 2+1 -3-1".
std::string Music(const EXENTRY& entry) {
  if (IsRest(entry)) return "rest";
  std::string text = "notes";
  const int count = std::clamp(static_cast<int>(entry.noteCount), 0, quavix::kMaxNotesPerEntry);
  for (int i = 0; i < count; ++i) {
    text += ' ' + std::to_string(entry.notes[i].displacement);
    if (entry.notes[i].raiseLower != 0) {
      if (entry.notes[i].raiseLower > 0) text += '+';
      text += std::to_string(entry.notes[i].raiseLower);
    }
  }
  return text;
}

std::string Describe(const EXENTRY& entry) {
  return "entry " + std::to_string(entry.entryNumber) + " at position " + std::to_string(entry.position) +
         " (" + Music(entry) + ", duration " + std::to_string(entry.duration) + ")";
}

}  // namespace

std::vector<std::string> ChangesOutsideRegion(const Document& before, const Document& after,
                                              const EREGION& region, std::size_t limit) {
  std::vector<std::string> changes;
  std::size_t more = 0;
  // Keeps the first limit lines and only counts the rest. With the default limit of 5 and eight
  // differing cells, the result is five lines plus "and 3 more cells changed outside the region".
  const auto report = [&](std::string line) {
    if (changes.size() < limit) {
      changes.push_back(std::move(line));
    } else {
      ++more;
    }
  };
  for (int measure = 1; measure <= before.MeasureCount(); ++measure) {
    for (int slot = 1; slot <= before.StaffCount(); ++slot) {
      const int staffId = before.StaffAtSlot(slot);
      for (int layer = 0; layer < before.MaxLayers(); ++layer) {
        if (!after.HasCell(staffId, measure, layer)) continue;
        const auto outside = [&](const std::vector<EXENTRY>& entries) {
          std::vector<EXENTRY> kept;
          for (const EXENTRY& entry : entries) {
            if (!InRegion(region, slot, measure, entry.position)) kept.push_back(entry);
          }
          return kept;
        };
        const std::vector<EXENTRY> was = outside(before.Entries(staffId, measure, layer));
        const std::vector<EXENTRY> is = outside(after.Entries(staffId, measure, layer));
        const std::string cell = "measure " + std::to_string(measure) + ", staff " + std::to_string(staffId) +
                                 " (slot " + std::to_string(slot) + "), " + LayerName(layer) + ": ";
        // Entries are matched by number; the first difference names what
        // happened, the rest of the cell is not listed.
        const auto find = [](const std::vector<EXENTRY>& entries, std::uint32_t number) -> const EXENTRY* {
          for (const EXENTRY& entry : entries) {
            if (entry.entryNumber == number) return &entry;
          }
          return nullptr;
        };
        std::string difference;
        for (const EXENTRY& entry : was) {
          const EXENTRY* now = find(is, entry.entryNumber);
          if (now == nullptr) {
            difference = Describe(entry) + " was removed";
          } else if (!SameMusic(entry, *now)) {
            difference = Describe(entry) + " became " + Describe(*now);
          }
          // A removed or changed entry takes precedence, so additions are looked for only when
          // nothing earlier differed.
          if (!difference.empty()) break;
        }
        for (std::size_t i = 0; i < is.size() && difference.empty(); ++i) {
          if (find(was, is[i].entryNumber) == nullptr) difference = Describe(is[i]) + " was added";
        }
        if (!difference.empty()) report(cell + difference);
      }
    }
  }
  if (more > 0) changes.push_back("and " + std::to_string(more) + " more cells changed outside the region");
  return changes;
}

int ChangedEntries(const Document& before, const Document& after) {
  int changed = 0;
  for (int measure = 1; measure <= before.MeasureCount(); ++measure) {
    for (int slot = 1; slot <= before.StaffCount(); ++slot) {
      const int staffId = before.StaffAtSlot(slot);
      for (int layer = 0; layer < before.MaxLayers(); ++layer) {
        if (!after.HasCell(staffId, measure, layer)) continue;
        const std::vector<EXENTRY>& was = before.Entries(staffId, measure, layer);
        const std::vector<EXENTRY>& is = after.Entries(staffId, measure, layer);
        const std::size_t common = std::min(was.size(), is.size());
        // Pairing is by index, not by number, so one entry inserted at the front shifts every
        // later pair. Before numbers 1,2,3 and after numbers 9,1,2,3 give three differing pairs
        // plus one extra entry, for a total of 4.
        for (std::size_t i = 0; i < common; ++i) changed += SameMusic(was[i], is[i]) ? 0 : 1;
        changed += static_cast<int>(std::max(was.size(), is.size()) - common);
      }
    }
  }
  return changed;
}

}  // namespace host::validate

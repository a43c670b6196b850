/*
 * Holds a score's structure (staves in slot order, measures, layers) and a sparse map of cells,
 * each keyed by staff ID, measure and layer packed into one 64-bit key and holding that frame's
 * entry and tuplet records. Structural setters validate first, then drop cells that fall outside
 * the new bounds. Every change to a cell's records goes through RememberCell before it happens, so
 * the edit journal can restore the cell on CancelEdit. Entry numbers come from one counter that
 * only rises, and tuplet definitions are reached by entry number by scanning the cells for that
 * entry.
 */
#include "host/document/Document.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>

namespace host {
namespace {

// Entry numbers are 32-bit, so this is the last one that can be handed out; the counter itself is
// 64-bit, so going past this bound can be detected rather than wrapping.
constexpr std::uint64_t kMaxEntryNumber = 0xFFFFFFFFu;

// Setters call this before touching any member, so a refused value leaves the document as it was.
void Require(bool condition, const std::string& what) {
  if (!condition) throw std::invalid_argument(what);
}

}  // namespace

// Example: an entry at 0 lasting 1024 and one at 512 lasting 2048 end at 2560. The sum is taken in
// 64 bits so a large position plus a duration cannot overflow, and the result is capped at
// kEndOfMeasure.
std::int32_t FrameDuration(const EXENTRY* entries, int count) {
  std::int64_t end = 0;
  for (int i = 0; i < count; ++i) {
    const std::int64_t position = entries[i].position;
    const std::int32_t duration = entries[i].duration;  // a copy: the field is packed
    end = std::max(end, position + std::max<std::int32_t>(duration, 0));
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(end, quavix::kEndOfMeasure));
}

Document::Document() : layerShown_(kDefaultMaxLayers, true) {}

void Document::SetStaves(const std::vector<int>& staffIdsInSlotOrder) {
  // Every ID is checked into a local map before any member changes, so a duplicate or out-of-range
  // ID throws with the old staves intact. Example: {5, 2} makes staff 5 slot 1 and staff 2 slot 2.
  Require(staffIdsInSlotOrder.size() <= static_cast<std::size_t>(kMaxInt16), "too many staves");
  std::unordered_map<int, int> slots;
  for (std::size_t i = 0; i < staffIdsInSlotOrder.size(); ++i) {
    const int id = staffIdsInSlotOrder[i];
    Require(id >= 1 && id <= kMaxInt16, "staff ID out of range: " + std::to_string(id));
    Require(slots.emplace(id, static_cast<int>(i) + 1).second, "staff ID twice: " + std::to_string(id));
  }
  staffBySlot_ = staffIdsInSlotOrder;
  slotByStaff_ = std::move(slots);
  // Content of staves that are gone goes with them.
  for (auto it = cells_.begin(); it != cells_.end();) {
    // The top 16 bits of a cell key are the staff ID; cells of staves not in the new list are
    // erased.
    const int staffId = static_cast<std::int16_t>(it->first >> 32);
    it = slotByStaff_.count(staffId) ? std::next(it) : cells_.erase(it);
  }
}

// Cells in measures above the new count are erased; a count of 0 erases every cell.
void Document::SetMeasureCount(int count) {
  Require(count >= 0 && count <= kMaxInt16, "measure count out of range");
  measureCount_ = count;
  for (auto it = cells_.begin(); it != cells_.end();) {
    const int measure = static_cast<std::int16_t>(it->first >> 16);
    it = measure <= count ? std::next(it) : cells_.erase(it);
  }
}

void Document::SetMaxLayers(int count) {
  Require(count >= 1 && count <= kMaxInt16, "layer count out of range");
  // resize keeps the shown flags of existing layers and adds new layers as shown; layers are
  // 0-based, so cells with layer >= count are erased.
  layerShown_.resize(static_cast<std::size_t>(count), true);
  for (auto it = cells_.begin(); it != cells_.end();) {
    const int layer = static_cast<std::int16_t>(it->first);
    it = layer < count ? std::next(it) : cells_.erase(it);
  }
}

// Example: LayerName(0) is "layer 1".
std::string LayerName(int layer) { return "layer " + std::to_string(layer + 1); }

void Document::SetLayerShown(int layer, bool shown) {
  Require(layer >= 0 && layer < MaxLayers(), "no such layer: " + LayerName(layer));
  layerShown_[static_cast<std::size_t>(layer)] = shown;
}

void Document::SetNumber(int number) {
  Require(number >= 1 && number <= kMaxInt16, "document number out of range");
  number_ = number;
}

void Document::SetSelection(const EREGION& region) { selection_ = region; }

bool Document::IsLayerShown(int layer) const {
  return layer >= 0 && layer < MaxLayers() && layerShown_[static_cast<std::size_t>(layer)];
}

// With no staves or no measures, endSlot or endMeasure is 0.
EREGION Document::WholeDocument() const {
  EREGION whole{};
  whole.startSlot = 1;
  whole.startMeasure = 1;
  whole.startPosition = 0;
  whole.endSlot = static_cast<std::int16_t>(StaffCount());
  whole.endMeasure = static_cast<std::int16_t>(measureCount_);
  whole.endPosition = quavix::kEndOfMeasure;
  return whole;
}

int Document::StaffAtSlot(int slot) const {
  if (slot < 1 || slot > StaffCount()) return 0;
  return staffBySlot_[static_cast<std::size_t>(slot - 1)];
}

int Document::SlotOfStaff(int staffId) const {
  auto it = slotByStaff_.find(staffId);
  return it == slotByStaff_.end() ? 0 : it->second;
}

bool Document::HasCell(int staffId, int measure, int layer) const {
  return slotByStaff_.count(staffId) != 0 && measure >= 1 && measure <= measureCount_ && layer >= 0 &&
         layer < MaxLayers();
}

// Example: staff 3, measure 2, layer 1 packs to (3 << 32) | (2 << 16) | 1.
Document::CellKey Document::KeyOf(int staffId, int measure, int layer) {
  // Each part fits in 16 bits once HasCell holds.
  return (static_cast<CellKey>(static_cast<std::uint16_t>(staffId)) << 32) |
         (static_cast<CellKey>(static_cast<std::uint16_t>(measure)) << 16) |
         static_cast<CellKey>(static_cast<std::uint16_t>(layer));
}

// The inverse of KeyOf, splitting the 64-bit key back into its three 16-bit fields.
Document::CellPlace Document::PlaceOf(CellKey key) {
  return {static_cast<std::int16_t>(key >> 32), static_cast<std::int16_t>((key >> 16) & 0xFFFF),
          static_cast<std::int16_t>(key & 0xFFFF)};
}

void Document::CheckCell(int staffId, int measure, int layer) const {
  if (!HasCell(staffId, measure, layer)) {
    throw std::out_of_range("no cell for staff " + std::to_string(staffId) + ", measure " +
                            std::to_string(measure) + ", " + LayerName(layer));
  }
}

const Document::Cell* Document::FindCell(int staffId, int measure, int layer) const {
  auto it = cells_.find(KeyOf(staffId, measure, layer));
  return it == cells_.end() ? nullptr : &it->second;
}

// A shared static empty vector is returned for a cell never written, so the reference stays valid;
// an out-of-range cell throws before the lookup.
const std::vector<EXENTRY>& Document::Entries(int staffId, int measure, int layer) const {
  static const std::vector<EXENTRY> kNone;
  CheckCell(staffId, measure, layer);
  const Cell* cell = FindCell(staffId, measure, layer);
  return cell ? cell->entries : kNone;
}

const std::vector<EXTUPLET>& Document::Tuplets(int staffId, int measure, int layer) const {
  static const std::vector<EXTUPLET> kNone;
  CheckCell(staffId, measure, layer);
  const Cell* cell = FindCell(staffId, measure, layer);
  return cell ? cell->tuplets : kNone;
}

std::size_t Document::EntryCount() const {
  std::size_t count = 0;
  for (const auto& [key, cell] : cells_) count += cell.entries.size();
  return count;
}

// Only stored cells are visited. Sorting is by slot rather than staff ID, because the slot is the
// score order.
std::vector<Document::CellPlace> Document::CellsWithEntries(CellOrder order) const {
  std::vector<CellPlace> places;
  for (const auto& [key, cell] : cells_) {
    if (cell.entries.empty()) continue;
    places.push_back(PlaceOf(key));
  }
  const auto rank = [&](const CellPlace& place) {
    const int slot = SlotOfStaff(place.staffId);
    return order == CellOrder::kMeasureFirst ? std::make_tuple(place.measure, slot, place.layer)
                                             : std::make_tuple(slot, place.measure, place.layer);
  };
  std::sort(places.begin(), places.end(),
            [&](const CellPlace& a, const CellPlace& b) { return rank(a) < rank(b); });
  return places;
}

// Keeps the counter at or past any number an entry already carries, so a fresh number never
// repeats it.
void Document::NoteEntryNumber(std::uint32_t number) {
  lastEntryNumber_ = std::max<std::uint64_t>(lastEntryNumber_, number);
}

// The cell check and the size limit come before RememberCell and before numbering, so a refused
// entry neither reaches the journal nor uses up a number. Example: with the last number 7, an
// unnumbered entry gets 8; an entry carrying 20 moves the counter so the next fresh number is 21.
void Document::AddEntry(int staffId, int measure, int layer, EXENTRY entry) {
  CheckCell(staffId, measure, layer);
  Cell& cell = cells_[KeyOf(staffId, measure, layer)];
  if (cell.entries.size() >= static_cast<std::size_t>(kMaxInt16)) {
    throw std::length_error("more entries than a frame can hold");
  }
  RememberCell(KeyOf(staffId, measure, layer));
  if (entry.entryNumber == 0) {
    if (lastEntryNumber_ >= kMaxEntryNumber) throw std::length_error("no entry numbers left");
    entry.entryNumber = static_cast<std::uint32_t>(++lastEntryNumber_);
  } else {
    NoteEntryNumber(entry.entryNumber);
  }
  cell.entries.push_back(entry);
}

void Document::AddTuplet(int staffId, int measure, int layer, const EXTUPLET& tuplet) {
  CheckCell(staffId, measure, layer);
  Cell& cell = cells_[KeyOf(staffId, measure, layer)];
  if (cell.tuplets.size() >= static_cast<std::size_t>(kMaxInt16)) {
    throw std::length_error("more tuplets than a frame can hold");
  }
  RememberCell(KeyOf(staffId, measure, layer));
  cell.tuplets.push_back(tuplet);
}

// The journal is given a way to read the cell's records as they stand before the change; a missing
// cell reads as empty, which CancelEdit turns back into an erased cell.
void Document::RememberCell(CellKey key) {
  cellJournal_.Remember(key, [&] {
    const auto it = cells_.find(key);
    return it == cells_.end() ? CellRecords{} : CellRecords{it->second.entries, it->second.tuplets};
  });
}

// A linear scan over every entry of every cell; the first match wins, and its index within the
// cell is written to index.
Document::Cell* Document::CellOfEntry(std::uint32_t entryNumber, int& index, CellKey* cellKey) {
  if (entryNumber == 0) return nullptr;
  for (auto& [key, cell] : cells_) {
    for (std::size_t i = 0; i < cell.entries.size(); ++i) {
      if (cell.entries[i].entryNumber == entryNumber) {
        index = static_cast<int>(i);
        if (cellKey != nullptr) *cellKey = key;
        return &cell;
      }
    }
  }
  return nullptr;
}

bool Document::FindEntry(std::uint32_t entryNumber, EntryPlace& place) const {
  CellKey key = 0;
  // The non-const lookup is reused through const_cast; it only reads here.
  if (const_cast<Document*>(this)->CellOfEntry(entryNumber, place.index, &key) == nullptr) return false;
  const CellPlace cell = PlaceOf(key);
  place.staffId = cell.staffId;
  place.measure = cell.measure;
  place.layer = cell.layer;
  return true;
}

// A tuplet belongs to the entry when its entryIndex equals the entry's index in the same cell.
const EDTTuplet2005* Document::FindTupletDefinition(std::uint32_t entryNumber, int incident) const {
  int index = 0;
  const Cell* cell = const_cast<Document*>(this)->CellOfEntry(entryNumber, index);
  if (cell == nullptr) return nullptr;
  for (const EXTUPLET& tuplet : cell->tuplets) {
    if (tuplet.entryIndex == index && tuplet.incident == incident) return &tuplet.definition;
  }
  return nullptr;
}

bool Document::ReplaceTupletDefinition(std::uint32_t entryNumber, int incident,
                                       const EDTTuplet2005& definition) {
  int index = 0;
  CellKey key = 0;
  Cell* cell = CellOfEntry(entryNumber, index, &key);
  if (cell == nullptr) return false;
  for (EXTUPLET& tuplet : cell->tuplets) {
    if (tuplet.entryIndex == index && tuplet.incident == incident) {
      RememberCell(key);
      tuplet.definition = definition;
      return true;
    }
  }
  return false;
}

// The new incident is one past the entry's highest existing incident. Example: incidents 0 and 1
// give 2; none gives 0.
int Document::AddTupletDefinition(std::uint32_t entryNumber, const EDTTuplet2005& definition) {
  int index = 0;
  CellKey key = 0;
  Cell* cell = CellOfEntry(entryNumber, index, &key);
  if (cell == nullptr || cell->tuplets.size() >= static_cast<std::size_t>(kMaxInt16)) return -1;
  int incident = 0;
  for (const EXTUPLET& tuplet : cell->tuplets) {
    if (tuplet.entryIndex == index && tuplet.incident >= incident) incident = tuplet.incident + 1;
  }
  if (incident > kMaxInt16) return -1;
  EXTUPLET tuplet{};
  tuplet.entryIndex = static_cast<std::int16_t>(index);
  tuplet.incident = static_cast<std::int16_t>(incident);
  tuplet.definition = definition;
  RememberCell(key);
  cell->tuplets.push_back(tuplet);
  return incident;
}

// Later incidents shift down so incidents stay gapless. Example: erasing 1 of 0, 1, 2 renumbers
// the old 2 as 1.
bool Document::EraseTupletDefinition(std::uint32_t entryNumber, int incident) {
  int index = 0;
  CellKey key = 0;
  Cell* cell = CellOfEntry(entryNumber, index, &key);
  if (cell == nullptr) return false;
  auto& tuplets = cell->tuplets;
  const auto gone = std::find_if(tuplets.begin(), tuplets.end(), [&](const EXTUPLET& t) {
    return t.entryIndex == index && t.incident == incident;
  });
  if (gone == tuplets.end()) return false;
  RememberCell(key);
  tuplets.erase(gone);
  for (EXTUPLET& tuplet : tuplets) {
    if (tuplet.entryIndex == index && tuplet.incident > incident)
      tuplet.incident = static_cast<std::int16_t>(tuplet.incident - 1);
  }
  return true;
}

bool Document::StoreFrame(int staffId, int measure, int layer, const EXENTRY* entries, int entryCount,
                          const EXTUPLET* tuplets, int tupletCount) {
  // All checks run before RememberCell, so a false result leaves the document unchanged. Example:
  // an entry carrying 4294967294 plus two unnumbered entries needs 4294967296, which is past
  // kMaxEntryNumber, so the frame is refused.
  if (!HasCell(staffId, measure, layer) || entryCount < 0 || tupletCount < 0) return false;
  // Check that every unnumbered entry can be numbered before changing anything.
  std::uint64_t last = lastEntryNumber_;
  std::uint64_t unnumbered = 0;
  for (int i = 0; i < entryCount; ++i) {
    if (entries[i].entryNumber == 0) {
      ++unnumbered;
    } else {
      last = std::max<std::uint64_t>(last, entries[i].entryNumber);
    }
  }
  if (last + unnumbered > kMaxEntryNumber) return false;

  const CellKey key = KeyOf(staffId, measure, layer);
  RememberCell(key);
  ++totalSaves_;
  // An empty save erases the cell, unless saves are counted per cell; then the cell must stay so
  // its saveCount survives.
  if (entryCount == 0 && tupletCount == 0 && !countSavesPerCell_) {
    cells_.erase(key);  // an empty cell costs nothing
    return true;
  }
  Cell& cell = cells_[key];
  cell.entries.assign(entries, entries + entryCount);
  cell.tuplets.assign(tuplets, tuplets + tupletCount);
  lastEntryNumber_ = last;
  // Fresh numbers are handed out in the order the entries appear in the frame.
  for (EXENTRY& entry : cell.entries) {
    if (entry.entryNumber == 0) entry.entryNumber = static_cast<std::uint32_t>(++lastEntryNumber_);
  }
  ++cell.saveCount;
  return true;
}

// The cell journal and the record store open together; Commit and Cancel ask the journal first and
// touch records_ only when an edit was open, keeping both depths in step.
void Document::BeginEdit() {
  cellJournal_.Begin();
  records_.BeginEdit();
}

bool Document::CommitEdit() {
  if (!cellJournal_.Commit()) return false;
  records_.CommitEdit();
  return true;
}

bool Document::CancelEdit() {
  decltype(cellJournal_)::Changes remembered;
  // remembered receives each changed cell's records as they were when the edit began.
  if (!cellJournal_.Cancel(remembered)) return false;
  records_.CancelEdit();
  for (auto& [key, before] : remembered) {
    // Not a cell the document has now: its staff, measure or layer is gone.
    const CellPlace place = PlaceOf(key);
    if (!HasCell(place.staffId, place.measure, place.layer)) continue;
    // A cell never written before the edit is put back empty; its save
    // count stays, where saves are counted per cell.
    if (before.entries.empty() && before.tuplets.empty() && !countSavesPerCell_) {
      cells_.erase(key);
      continue;
    }
    // operator[] recreates a cell that was erased during the edit; a cell that still exists keeps
    // its saveCount.
    Cell& cell = cells_[key];
    cell.entries = std::move(before.entries);
    cell.tuplets = std::move(before.tuplets);
  }
  return true;
}

// A cell in range that was never saved reports 0.
int Document::SaveCount(int staffId, int measure, int layer) const {
  if (!countSavesPerCell_) throw std::logic_error("saves are not counted per cell in this document");
  CheckCell(staffId, measure, layer);
  const Cell* cell = FindCell(staffId, measure, layer);
  return cell ? cell->saveCount : 0;
}

}  // namespace host

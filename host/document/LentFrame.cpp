/*
 * Lends a module a copy of one cell's entries and tuplets, laid out so that stray writes can be
 * detected. Each array lives in a GuardedArray block followed by guard bytes, optionally placed at
 * an odd offset, and an EXTGF2005a header points at both arrays. Publish keeps a byte copy of that
 * header in published_. Insert, Delete and SetTupletsOfEntry rebuild the arrays from copies,
 * renumber tuplet entry indices and publish again, so the header matches its snapshot after every
 * change the host makes.
 */
#include "host/document/LentFrame.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/document/Document.h"

namespace host {
namespace {

// Fills each guard region. Any other byte found there later means something was written past the
// end of an array.
constexpr unsigned char kGuardByte = 0xA5;
// Where the arrays start in their blocks when lent at odd addresses.
constexpr std::size_t kOddOffset = 3;

}  // namespace

// The block holds the offset padding, then the records, then kGuardBytes of guard. data_ points
// past the padding, so with the odd offset the records start three bytes into the block.
template <typename Record>
GuardedArray<Record>::GuardedArray(const Record* records, int count, std::size_t offset)
    : count_(count), offset_(offset) {
  const std::size_t bytes = sizeof(Record) * static_cast<std::size_t>(count);
  // Allocated even when empty, so a frame never shows an empty address, and
  // a write through one is caught.
  block_ = std::make_unique<unsigned char[]>(offset + bytes + kGuardBytes);
  data_ = reinterpret_cast<Record*>(block_.get() + offset);
  if (bytes > 0) std::memcpy(block_.get() + offset, records, bytes);
  RestoreGuard();
}

template <typename Record>
bool GuardedArray<Record>::GuardIntact() const {
  // An array without a block has no guard to check and counts as intact.
  if (!block_) return true;
  const unsigned char* guard = block_.get() + offset_ + sizeof(Record) * static_cast<std::size_t>(count_);
  // Checked at every save and free of a frame: compared as a whole.
  static const std::array<unsigned char, kGuardBytes> kIntact = [] {
    std::array<unsigned char, kGuardBytes> bytes{};
    bytes.fill(kGuardByte);
    return bytes;
  }();
  return std::memcmp(guard, kIntact.data(), kGuardBytes) == 0;
}

template <typename Record>
void GuardedArray<Record>::RestoreGuard() {
  if (!block_) return;
  std::memset(block_.get() + offset_ + sizeof(Record) * static_cast<std::size_t>(count_), kGuardByte,
              kGuardBytes);
}

// The member definitions live in this file, so these explicit instantiations provide the two
// record types that are lent; any other Record would fail to link.
template class GuardedArray<EXENTRY>;
template class GuardedArray<EXTUPLET>;

LentFrame::LentFrame(std::uint16_t loadParameter, const CellAddress& cell,
                     const std::vector<EXENTRY>& entries, const std::vector<EXTUPLET>& tuplets,
                     bool oddAddresses)
    : cell_(cell), offset_(oddAddresses ? kOddOffset : 0), header_(std::make_unique<EXTGF2005a>()) {
  // Slot, measure and layer are narrowed to 16 bits. The arrays are built before Publish, so the
  // snapshot already holds their addresses and counts.
  header_->loadParameter = loadParameter;
  header_->staffSlot = static_cast<std::int16_t>(cell.slot);
  header_->measure = static_cast<std::int16_t>(cell.measure);
  header_->layer = static_cast<std::int16_t>(cell.layer);
  SetEntries(entries);
  SetTuplets(tuplets);
  Publish();
}

bool LentFrame::HeaderIntact() const {
  // Compares the header byte for byte with the last published copy, so a change to any field,
  // pointers and counts included, makes this false.
  return std::memcmp(header_.get(), &published_, sizeof published_) == 0;
}

void LentFrame::RestoreGuards() {
  entries_.RestoreGuard();
  tuplets_.RestoreGuard();
}

void LentFrame::Publish() {
  // Must run after every SetEntries or SetTuplets, because those free the old blocks the header
  // still points at. The snapshot is taken last, so the host's own changes never make HeaderIntact
  // fail.
  header_->entries = entries_.data();
  header_->entryCount = static_cast<std::int16_t>(entries_.count());
  header_->tuplets = tuplets_.data();
  header_->tupletCount = static_cast<std::int16_t>(tuplets_.count());
  std::memcpy(&published_, header_.get(), sizeof published_);
}

// Replaces the array with a fresh guarded copy at the frame's offset. The header keeps the old
// address until Publish runs.
void LentFrame::SetEntries(const std::vector<EXENTRY>& entries) {
  entries_ = GuardedArray<EXENTRY>(entries.data(), static_cast<int>(entries.size()),
                                   offset_);  // the old block is freed here
}

void LentFrame::SetTuplets(const std::vector<EXTUPLET>& tuplets) {
  tuplets_ = GuardedArray<EXTUPLET>(tuplets.data(), static_cast<int>(tuplets.size()), offset_);
}

std::vector<EXENTRY> LentFrame::CopyOfEntries() const {
  return std::vector<EXENTRY>(entries_.data(), entries_.data() + entries_.count());
}

std::vector<EXTUPLET> LentFrame::CopyOfTuplets() const {
  return std::vector<EXTUPLET>(tuplets_.data(), tuplets_.data() + tuplets_.count());
}

bool LentFrame::Insert(int index, int count) {
  const int entryCount = entries_.count();
  // Rejects a negative index or count, an index past the end, and a total above kMaxInt16, which
  // the header's 16-bit entryCount could not hold. Inserted entries are zeroed.
  if (index < 0 || index > entryCount || count < 0 || entryCount + count > kMaxInt16) return false;
  std::vector<EXENTRY> grown = CopyOfEntries();
  grown.insert(grown.begin() + index, static_cast<std::size_t>(count), EXENTRY{});
  SetEntries(grown);

  std::vector<EXTUPLET> moved = CopyOfTuplets();
  // A tuplet on the entry at index, or on any later entry, moves with it: with tuplets on entries
  // 2 and 5, Insert(3, 2) leaves the first at 2 and moves the second to 7.
  for (EXTUPLET& tuplet : moved) {
    if (tuplet.entryIndex >= index) tuplet.entryIndex = static_cast<std::int16_t>(tuplet.entryIndex + count);
  }
  SetTuplets(moved);
  Publish();
  return true;
}

void LentFrame::SetTupletsOfEntry(std::uint32_t entryNumber, const std::vector<EXTUPLET>& tuplets) {
  // A header or guard the module wrote to stays as it is, so the violation
  // is seen.
  if (!HeaderIntact() || !GuardsIntact()) return;
  int index = -1;
  // The first entry with the number is used. An unknown number leaves the frame unchanged.
  for (int i = 0; i < entries_.count() && index < 0; ++i) {
    if (entries_.data()[i].entryNumber == entryNumber) index = i;
  }
  if (index < 0) return;
  // Tuplets of other entries keep their order. The given ones follow, with entryIndex set to the
  // found index whatever the caller put there.
  std::vector<EXTUPLET> kept;
  for (const EXTUPLET& tuplet : CopyOfTuplets()) {
    if (tuplet.entryIndex != index) kept.push_back(tuplet);
  }
  for (EXTUPLET tuplet : tuplets) {
    tuplet.entryIndex = static_cast<std::int16_t>(index);
    kept.push_back(tuplet);
  }
  SetTuplets(kept);
  Publish();
}

bool LentFrame::Delete(int index, int count) {
  const int entryCount = entries_.count();
  // Checking count against entryCount - index, rather than adding index + count, keeps a large
  // count from overflowing.
  if (index < 0 || count < 0 || index > entryCount || count > entryCount - index) return false;
  std::vector<EXENTRY> shrunk = CopyOfEntries();
  shrunk.erase(shrunk.begin() + index, shrunk.begin() + index + count);
  SetEntries(shrunk);

  std::vector<EXTUPLET> kept;
  // With five entries and tuplets on entries 0, 1 and 4, Delete(1, 2) drops the tuplet on 1, keeps
  // the one on 0 and moves the one on 4 to 2.
  for (EXTUPLET tuplet : CopyOfTuplets()) {
    if (tuplet.entryIndex >= index && tuplet.entryIndex < index + count) continue;
    if (tuplet.entryIndex >= index + count)
      tuplet.entryIndex = static_cast<std::int16_t>(tuplet.entryIndex - count);
    kept.push_back(tuplet);
  }
  SetTuplets(kept);
  Publish();
  return true;
}

}  // namespace host

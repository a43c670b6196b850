// One frame lent to a module: a header block and host-allocated entry and
// tuplet arrays, copied from the document. The host keeps the bookkeeping
// here and never trusts the header the module can write to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/HostRecords.h"

namespace host {

struct CellAddress {
  int slot = 0;  // as loaded; the header carries it as its staff slot
  int staffId = 0;
  int measure = 0;
  int layer = 0;
};

// A lent array of records followed by guard bytes, so that a module writing
// past its last record is seen, in every build: the bytes are checked when
// the frame comes back. The records may start at an odd offset into the
// block; the records are packed, so any address is a legal one.
template <typename Record>
class GuardedArray {
 public:
  // Two whole records: an off-by-one copy of a record lands in the guard.
  static constexpr std::size_t kGuardBytes = 2 * sizeof(Record);

  GuardedArray() = default;
  GuardedArray(const Record* records, int count, std::size_t offset);

  Record* data() const { return data_; }
  int count() const { return count_; }
  std::size_t offset() const { return offset_; }
  bool GuardIntact() const;
  void RestoreGuard();

 private:
  std::unique_ptr<unsigned char[]> block_;
  Record* data_ = nullptr;
  int count_ = 0;
  std::size_t offset_ = 0;
};

class LentFrame {
 public:
  // oddAddresses: the entry and tuplet arrays start at odd addresses.
  LentFrame(std::uint16_t loadParameter, const CellAddress& cell, const std::vector<EXENTRY>& entries,
            const std::vector<EXTUPLET>& tuplets, bool oddAddresses = false);
  LentFrame(const LentFrame&) = delete;
  LentFrame& operator=(const LentFrame&) = delete;
  LentFrame(LentFrame&&) = default;
  LentFrame& operator=(LentFrame&&) = default;

  EXTGF2005a* header() const { return header_.get(); }
  const CellAddress& cell() const { return cell_; }
  const EXENTRY* entries() const { return entries_.data(); }
  int entryCount() const { return entries_.count(); }
  const EXTUPLET* tuplets() const { return tuplets_.data(); }
  int tupletCount() const { return tuplets_.count(); }

  // False when the module has written to the header since the host last did.
  bool HeaderIntact() const;
  // False when the module has written past the last entry or tuplet record.
  bool GuardsIntact() const { return entries_.GuardIntact() && tuplets_.GuardIntact(); }
  // After a write past the arrays was reported: a later one is seen again.
  void RestoreGuards();

  // count zeroed entries at index (0..entryCount), or count entries removed
  // from index. Either gives the frame a new entries array, so pointers into
  // the old one are dangling, and moves tuplet records with their entries
  // (those of removed entries go). False, changing nothing, for an index or
  // count out of range or a result past 32767 entries.
  bool Insert(int index, int count);
  bool Delete(int index, int count);
  // The tuplet records of the entry with this number become the given
  // definitions (incident and definition taken from each), as the document
  // now holds them; nothing when the frame has no such entry.
  void SetTupletsOfEntry(std::uint32_t entryNumber, const std::vector<EXTUPLET>& tuplets);

 private:
  void SetEntries(const std::vector<EXENTRY>& entries);
  void SetTuplets(const std::vector<EXTUPLET>& tuplets);
  std::vector<EXENTRY> CopyOfEntries() const;
  std::vector<EXTUPLET> CopyOfTuplets() const;
  void Publish();  // writes the header and remembers what was written

  CellAddress cell_;
  std::size_t offset_ = 0;
  std::unique_ptr<EXTGF2005a> header_;
  EXTGF2005a published_{};
  GuardedArray<EXENTRY> entries_;
  GuardedArray<EXTUPLET> tuplets_;
};

}  // namespace host

/*
 * Keeps each tag's records in an ordered map under a SortKey built from the 8-byte key according
 * to the tag's family, so lookups, next and previous steps and at-or-before searches all follow
 * that map order. Every change made through Put, Replace, Create or Erase first calls Remember,
 * which hands the journal the record's state under that key. CancelEdit replays those states,
 * putting an entry back or removing one that had not existed. Create assigns item numbers or
 * incidents on request, and Erase renumbers the owner's later incidents so they stay contiguous.
 */
#include "host/document/RecordStore.h"

#include <iterator>

#include "interface/RecordTags.h"

namespace host {
namespace {

// Asks Create to assign the number in this field. Numbers equal to it are not counted as in use,
// and it is never assigned itself.
constexpr std::uint16_t kAssign = 0xFFFF;
// Entry and cell details share this incident offset, so Create and Erase handle both families with
// one field position.
constexpr int kIncidentOffset = 4;  // of entry and cell details

bool IsDetail(RecordFamily family) {
  return family == RecordFamily::kEntryDetail || family == RecordFamily::kCellDetail;
}

}  // namespace

// Low byte first: the bytes 0x34, 0x12 read as 0x1234. The offset must leave room for two bytes in
// the 8-byte key.
std::uint16_t KeyUnsigned16(const RecordKey& key, int offset) {
  return static_cast<std::uint16_t>(key[static_cast<std::size_t>(offset)] |
                                    (key[static_cast<std::size_t>(offset) + 1] << 8));
}

void SetKeyUnsigned16(RecordKey& key, int offset, std::uint16_t value) {
  key[static_cast<std::size_t>(offset)] = static_cast<unsigned char>(value & 0xFFu);
  key[static_cast<std::size_t>(offset) + 1] = static_cast<unsigned char>(value >> 8);
}

// The lower address holds the low half, so offset 0 of an EntryDetailKey gives back the full
// 32-bit entry number.
std::uint32_t KeyUnsigned32(const RecordKey& key, int offset) {
  return KeyUnsigned16(key, offset) | (std::uint32_t{KeyUnsigned16(key, offset + 2)} << 16);
}

// A signed incident is stored as its two's-complement bits, so -1 becomes the bytes 0xFF, 0xFF.
RecordKey NumberedKey(std::uint16_t item, std::int16_t incident) {
  RecordKey key{};
  SetKeyUnsigned16(key, 0, item);
  SetKeyUnsigned16(key, 2, static_cast<std::uint16_t>(incident));
  return key;
}

// Bytes 0-3 hold the entry number, low half first; bytes 6-7 stay zero.
RecordKey EntryDetailKey(std::uint32_t entry, std::uint16_t incident) {
  RecordKey key{};
  SetKeyUnsigned16(key, 0, static_cast<std::uint16_t>(entry & 0xFFFFu));
  SetKeyUnsigned16(key, 2, static_cast<std::uint16_t>(entry >> 16));
  SetKeyUnsigned16(key, kIncidentOffset, incident);
  return key;
}

RecordKey CellDetailKey(std::uint16_t staff, std::uint16_t measure, std::uint16_t incident) {
  RecordKey key{};
  SetKeyUnsigned16(key, 0, staff);
  SetKeyUnsigned16(key, 2, measure);
  SetKeyUnsigned16(key, kIncidentOffset, incident);
  return key;
}

// The position's bits are stored unchanged. SortKeyOf flips the sign bit when ordering, so
// negative positions sort first.
RecordKey StaffPointKey(std::uint16_t staff, std::uint16_t measure, std::int32_t position) {
  RecordKey key{};
  SetKeyUnsigned16(key, 0, staff);
  SetKeyUnsigned16(key, 2, measure);
  const auto bits = static_cast<std::uint32_t>(position);
  SetKeyUnsigned16(key, 4, static_cast<std::uint16_t>(bits & 0xFFFFu));
  SetKeyUnsigned16(key, 6, static_cast<std::uint16_t>(bits >> 16));
  return key;
}

RecordStore::RecordStore() {
  DeclareFamily(quavix::tag::kArticulation, RecordFamily::kEntryDetail);
  DeclareFamily(quavix::tag::kMidiExpression, RecordFamily::kCellDetail);
  DeclareFamily(quavix::tag::kCurrentStaffSpec, RecordFamily::kStaffPoint);
}

void RecordStore::DeclareFamily(std::uint32_t tag, RecordFamily family) { families_[tag] = family; }

// A tag that was never declared is a numbered record, ordered by four 16-bit fields.
RecordFamily RecordStore::FamilyOf(std::uint32_t tag) const {
  const auto it = families_.find(tag);
  return it == families_.end() ? RecordFamily::kNumbered : it->second;
}

// Cell details use the general case: staff, measure, incident, then bytes 6-7. For a staff point,
// position -1 (0xFFFFFFFF) maps to 0x7FFFFFFF and position 0 maps to 0x80000000, so -1 orders
// first.
RecordStore::SortKey RecordStore::SortKeyOf(std::uint32_t tag, const RecordKey& key) const {
  // The 32-bit entry number is a single field, so entry 0x10000 orders after 0xFFFF rather than by
  // its low half.
  if (FamilyOf(tag) == RecordFamily::kEntryDetail)
    return {KeyUnsigned32(key, 0), KeyUnsigned16(key, 4), KeyUnsigned16(key, 6), 0};
  if (FamilyOf(tag) == RecordFamily::kStaffPoint) {
    // A position before the measure's start orders before 0.
    return {KeyUnsigned16(key, 0), KeyUnsigned16(key, 2), KeyUnsigned32(key, 4) ^ 0x80000000u, 0};
  }
  return {KeyUnsigned16(key, 0), KeyUnsigned16(key, 2), KeyUnsigned16(key, 4), KeyUnsigned16(key, 6)};
}

RecordStore::Records* RecordStore::RecordsOf(std::uint32_t tag) {
  const auto it = records_.find(tag);
  return it == records_.end() ? nullptr : &it->second;
}

const RecordStore::Records* RecordStore::RecordsOf(std::uint32_t tag) const {
  const auto it = records_.find(tag);
  return it == records_.end() ? nullptr : &it->second;
}

const std::string* RecordStore::Find(std::uint32_t tag, const RecordKey& key) const {
  const Records* records = RecordsOf(tag);
  if (records == nullptr) return nullptr;
  const auto it = records->find(SortKeyOf(tag, key));
  return it == records->end() ? nullptr : &it->second.body;
}

const std::string* RecordStore::FindAtOrBefore(std::uint32_t tag, const RecordKey& key) const {
  const Records* records = RecordsOf(tag);
  if (records == nullptr) return nullptr;
  const SortKey wanted = SortKeyOf(tag, key);
  // upper_bound followed by one step back gives the greatest sort key not above the wanted one.
  // Example: with staff 2 records at positions 0 and 480, a query at position 300 returns the
  // first. A query on staff 3 rejects the staff-2 record that precedes it.
  auto it = records->upper_bound(wanted);
  if (it == records->begin()) return nullptr;
  --it;
  return it->first[0] == wanted[0] ? &it->second.body : nullptr;
}

// Called before each change. The lambda reports what the key holds now, or nullopt when there is
// nothing under it, so CancelEdit can restore or remove the record.
void RecordStore::Remember(std::uint32_t tag, const SortKey& key) {
  journal_.Remember({tag, key}, [&]() -> std::optional<Entry> {
    const Records* records = RecordsOf(tag);
    if (records == nullptr) return std::nullopt;
    const auto it = records->find(key);
    return it == records->end() ? std::nullopt : std::optional<Entry>(it->second);
  });
}

void RecordStore::Put(std::uint32_t tag, const RecordKey& key, std::string body) {
  const SortKey sortKey = SortKeyOf(tag, key);
  Remember(tag, sortKey);
  // The original key bytes are stored beside the body, so Next, Previous, All and ForEach return
  // them unchanged.
  records_[tag][sortKey] = Entry{key, std::move(body)};
}

bool RecordStore::Replace(std::uint32_t tag, const RecordKey& key, std::string body) {
  Records* records = RecordsOf(tag);
  if (records == nullptr) return false;
  const auto it = records->find(SortKeyOf(tag, key));
  if (it == records->end()) return false;
  // Only the body is replaced; the stored key and its map position stay as they were.
  Remember(tag, it->first);
  it->second.body = std::move(body);
  return true;
}

// The caller's key is written only on success. Example: a numbered tag holding items 1 and 4,
// asked with 0xFFFF in bytes 0-1, gets item 5. Entry 7 with incidents 0 and 1 gets incident 2; an
// entry with no details gets 0.
bool RecordStore::Create(std::uint32_t tag, RecordKey& key, std::string body) {
  const RecordFamily family = FamilyOf(tag);
  RecordKey assigned = key;
  const int field = IsDetail(family) ? kIncidentOffset : 0;
  if (KeyUnsigned16(key, field) == kAssign) {
    // The next number after the highest of the records that share the
    // fields before it (the entry or cell of a detail; all of the tag for
    // an item number).
    std::uint32_t next = IsDetail(family) ? 0 : 1;
    if (const Records* records = RecordsOf(tag)) {
      for (const auto& [sortKey, entry] : *records) {
        // A detail's owner (entry number, or staff and measure) is bytes 0-3.
        if (IsDetail(family) && KeyUnsigned32(entry.key, 0) != KeyUnsigned32(key, 0)) continue;
        const std::uint32_t number = KeyUnsigned16(entry.key, field);
        if (number != kAssign && number + 1 > next) next = number + 1;
      }
    }
    // When the highest number in use is 0xFFFE, next reaches 0xFFFF and creation fails rather than
    // hand out the assign marker.
    if (next >= kAssign) return false;
    SetKeyUnsigned16(assigned, field, static_cast<std::uint16_t>(next));
  }
  // An explicit key that already names a record fails here, before anything is remembered.
  if (Find(tag, assigned) != nullptr) return false;
  Put(tag, assigned, std::move(body));
  key = assigned;
  return true;
}

bool RecordStore::Erase(std::uint32_t tag, const RecordKey& key) {
  Records* records = RecordsOf(tag);
  const SortKey goneKey = SortKeyOf(tag, key);
  if (records == nullptr || records->find(goneKey) == records->end()) return false;
  const bool detail = IsDetail(FamilyOf(tag));
  Remember(tag, goneKey);
  if (detail) {
    // Every later incident of the owner moves down: each of those keys changes.
    for (const auto& [sortKey, entry] : *records) {
      if (KeyUnsigned32(entry.key, 0) == KeyUnsigned32(key, 0) &&
          KeyUnsigned16(entry.key, kIncidentOffset) > KeyUnsigned16(key, kIncidentOffset))
        Remember(tag, sortKey);
    }
  }
  records->erase(goneKey);
  if (detail) {
    // Close the gap: the owner's later incidents move down by one.
    const std::uint16_t gone = KeyUnsigned16(key, kIncidentOffset);
    // Later records are taken out before any is re-added, so moving 3 to 2 never overwrites an
    // incident 2 that has not yet moved.
    std::vector<Entry> later;
    for (auto it = records->begin(); it != records->end();) {
      if (KeyUnsigned32(it->second.key, 0) == KeyUnsigned32(key, 0) &&
          KeyUnsigned16(it->second.key, kIncidentOffset) > gone &&
          KeyUnsigned16(it->second.key, kIncidentOffset) != kAssign) {
        later.push_back(std::move(it->second));
        it = records->erase(it);
      } else {
        ++it;
      }
    }
    for (Entry& entry : later) {
      // The decrement cannot underflow, because only incidents above the erased one are moved.
      SetKeyUnsigned16(entry.key, kIncidentOffset,
                       static_cast<std::uint16_t>(KeyUnsigned16(entry.key, kIncidentOffset) - 1));
      Put(tag, entry.key, std::move(entry.body));
    }
  }
  // Dropping an emptied tag makes RecordsOf return null again and Count give 0.
  if (records->empty()) records_.erase(tag);
  return true;
}

bool RecordStore::Next(std::uint32_t tag, RecordKey& key) const {
  const Records* records = RecordsOf(tag);
  if (records == nullptr) return false;
  // Strictly after the key: a key that names a record steps past it, and a key between records
  // lands on the next one.
  const auto it = records->upper_bound(SortKeyOf(tag, key));
  if (it == records->end()) return false;
  key = it->second.key;
  return true;
}

bool RecordStore::Previous(std::uint32_t tag, RecordKey& key) const {
  const Records* records = RecordsOf(tag);
  if (records == nullptr) return false;
  // lower_bound followed by one step back gives the last record strictly before the key.
  const auto it = records->lower_bound(SortKeyOf(tag, key));
  if (it == records->begin()) return false;
  key = std::prev(it)->second.key;
  return true;
}

std::vector<RecordStore::Record> RecordStore::All() const {
  std::vector<Record> all;
  for (const auto& [tag, records] : records_) {
    // Body pointers point into map nodes and stay valid until that record's node is erased, by
    // Erase, CancelEdit, CopyTag or destruction.
    for (const auto& [sortKey, entry] : records) all.push_back({tag, entry.key, &entry.body});
  }
  return all;
}

// The family is copied along with the records. Nothing here is remembered, so CancelEdit does not
// undo a copy.
void RecordStore::CopyTag(const RecordStore& from, std::uint32_t tag) {
  families_[tag] = from.FamilyOf(tag);
  if (const Records* records = from.RecordsOf(tag)) {
    records_[tag] = *records;  // a copy of the tree, without a search per record
  } else {
    records_.erase(tag);
  }
}

bool RecordStore::CancelEdit() {
  decltype(journal_)::Changes remembered;
  // False when the journal has no edit to cancel. Otherwise each remembered state is either
  // written back or, when it is nullopt, the record is erased.
  if (!journal_.Cancel(remembered)) return false;
  for (auto& [where, state] : remembered) {
    const auto& [tag, sortKey] = where;
    if (state.has_value()) {
      records_[tag][sortKey] = std::move(*state);
    } else if (Records* records = RecordsOf(tag)) {
      records->erase(sortKey);
      if (records->empty()) records_.erase(tag);
    }
  }
  return true;
}

std::size_t RecordStore::Count(std::uint32_t tag) const {
  const Records* records = RecordsOf(tag);
  return records == nullptr ? 0 : records->size();
}

}  // namespace host

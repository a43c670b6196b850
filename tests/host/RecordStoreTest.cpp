/*
 * Checks how RecordStore orders, finds, creates and erases records kept under a tag and a
 * RecordKey, then the api functions that reach the store of the session's open document, and last
 * tuplet definitions kept as entry details over a frame's tuplet records. DeclareFamily decides
 * how a tag's keys behave: for entry and cell details, Create numbers a new incident per owner and
 * Erase moves later incidents down, while kMeasures, never declared, keeps fixed item numbers. The
 * api tests use the session fixture, where calls fail without an open document and each call is
 * logged in RecordCalls.
 */
#include "host/document/RecordStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/api/HostApi.h"
#include "interface/HostTypes.h"
#include "interface/RecordTags.h"
#include "support/SessionFixture.h"

namespace {

using host::NumberedKey;
using host::RecordFamily;
using host::RecordKey;
using host::RecordStore;
using qxtest::kVersion;
namespace api = host::api;

constexpr std::uint32_t kMeasures = quavix::MakeTag('S', 'O', 'M', 'S');
constexpr std::uint32_t kDetails = quavix::MakeTag('d', 'e', 't', 'l');
constexpr std::uint32_t kCells = quavix::MakeTag('c', 'e', 'l', 'l');

// The keys a walk from the all-zero key meets, forwards.
std::vector<RecordKey> Walk(const RecordStore& store, std::uint32_t tag) {
  std::vector<RecordKey> keys;
  RecordKey key{};
  // Next only reports keys after the one it is given, so a record stored at the start key itself
  // is checked with Find first.
  if (store.Find(tag, key) != nullptr) keys.push_back(key);
  while (store.Next(tag, key)) keys.push_back(key);
  return keys;
}

TEST(RecordStoreTest, KeysAreOrderedByTheirNumbersAndEntryDetailsByTheWholeEntryNumber) {
  RecordStore store;
  store.DeclareFamily(kDetails, RecordFamily::kEntryDetail);
  // Item 256 is bytes 00 01: ordered as a number, it comes after item 2.
  for (std::uint16_t item : {256, 2, 1}) store.Put(kMeasures, NumberedKey(item), "m");
  store.Put(kMeasures, NumberedKey(1, 1), "incident 1");
  // Incident 1 of item 1 sorts right after item 1 and before item 2, so the item number decides
  // first, then the incident.
  EXPECT_EQ(Walk(store, kMeasures),
            (std::vector<RecordKey>{NumberedKey(1), NumberedKey(1, 1), NumberedKey(2), NumberedKey(256)}));
  // Entry 0x10000 (low half 0) comes after entry 0xFFFF.
  store.Put(kDetails, host::EntryDetailKey(0x10000, 0), "d");
  store.Put(kDetails, host::EntryDetailKey(0xFFFF, 1), "d");
  // Entry 0xFFFF sorts first despite its higher incident, because the whole 32-bit entry number is
  // compared before the incident.
  EXPECT_EQ(Walk(store, kDetails),
            (std::vector<RecordKey>{host::EntryDetailKey(0xFFFF, 1), host::EntryDetailKey(0x10000, 0)}));
  RecordKey key = host::EntryDetailKey(0x10000, 0);
  // Previous rewrites the key in place to the record before it; a second step from the first
  // record fails.
  ASSERT_TRUE(store.Previous(kDetails, key));
  EXPECT_EQ(key, host::EntryDetailKey(0xFFFF, 1));
  EXPECT_FALSE(store.Previous(kDetails, key));
  EXPECT_EQ(key, host::EntryDetailKey(0xFFFF, 1)) << "a refused step leaves the key";
}

// Points of a staff: staff, measure, then the signed 32-bit position.
TEST(RecordStoreTest, StaffPointsAreOrderedByPositionAndAnsweredAtOrBeforeAPoint) {
  RecordStore store;
  constexpr std::uint32_t kPoints = quavix::MakeTag('S', 'O', 'S', 'C');
  // The positions are put out of order and straddle 65536, so the walk shows they compare as
  // signed 32-bit numbers.
  for (const std::int32_t position : {70000, -5, 1000, 65536}) {
    store.Put(kPoints, host::StaffPointKey(1, 2, position), std::to_string(position));
  }
  store.Put(kPoints, host::StaffPointKey(2, 1, 0), "other staff");
  EXPECT_EQ(Walk(store, kPoints),
            (std::vector<RecordKey>{host::StaffPointKey(1, 2, -5), host::StaffPointKey(1, 2, 1000),
                                    host::StaffPointKey(1, 2, 65536), host::StaffPointKey(1, 2, 70000),
                                    host::StaffPointKey(2, 1, 0)}));
  struct Case {
    std::uint16_t staff, measure;
    std::int32_t position;
    const char* expected;  // null: none
  };
  // FindAtOrBefore answers with the last record at or before the point, within the same staff
  // only: (1,2,65535) gets 1000 because 65536 lies after it; (1,9,0) gets 70000, the last point of
  // an earlier measure; (3,1,0) gets nothing even though staff 2 holds a record before it;
  // (1,2,-6) gets nothing because -5 is the first point.
  for (const Case& c : {Case{1, 2, 65535, "1000"}, Case{1, 2, 65536, "65536"}, Case{1, 9, 0, "70000"},
                        Case{1, 2, -6, nullptr}, Case{1, 1, 0, nullptr}, Case{2, 5, 0, "other staff"},
                        Case{3, 1, 0, nullptr}}) {
    const std::string* found = store.FindAtOrBefore(kPoints, host::StaffPointKey(c.staff, c.measure, c.position));
    // Presence is asserted first so that found is dereferenced only when a record came back.
    ASSERT_EQ(found != nullptr, c.expected != nullptr) << c.staff << " " << c.measure << " " << c.position;
    if (found != nullptr) {
      EXPECT_EQ(*found, c.expected) << c.staff << " " << c.measure << " " << c.position;
    }
  }
}

TEST(RecordStoreTest, CreateAssignsTheNumberTheKeyAsksFor) {
  RecordStore store;
  store.DeclareFamily(kDetails, RecordFamily::kEntryDetail);
  store.DeclareFamily(kCells, RecordFamily::kCellDetail);
  // Item numbers: the next after the highest, from 1.
  RecordKey key = NumberedKey(0xFFFF);
  // With 0xFFFF in the item field, Create picks the number and writes it back into key; in an
  // empty store that is 1.
  ASSERT_TRUE(store.Create(kMeasures, key, "first"));
  EXPECT_EQ(key, NumberedKey(1));
  store.Put(kMeasures, NumberedKey(7), "seven");
  key = NumberedKey(0xFFFF);
  ASSERT_TRUE(store.Create(kMeasures, key, "eighth"));
  // After item 7 the next is 8: the highest plus one, and the gaps 2 to 6 are not filled.
  EXPECT_EQ(key, NumberedKey(8));
  // A key without 0xFFFF creates that record, unless it exists.
  key = NumberedKey(3);
  EXPECT_TRUE(store.Create(kMeasures, key, "three"));
  // A key naming its own number creates nothing when that record exists, and the first text stays.
  EXPECT_FALSE(store.Create(kMeasures, key, "again"));
  EXPECT_EQ(*store.Find(kMeasures, NumberedKey(3)), "three");
  // Incidents: per entry (or cell), the next after its highest, from 0.
  store.Put(kDetails, host::EntryDetailKey(5, 0), "a");
  store.Put(kDetails, host::EntryDetailKey(5, 1), "b");
  store.Put(kDetails, host::EntryDetailKey(6, 4), "other entry");
  key = host::EntryDetailKey(5, 0xFFFF);
  ASSERT_TRUE(store.Create(kDetails, key, "c"));
  // Entry 5 holds incidents 0 and 1, so the next is 2; entry 6's incident 4 does not count.
  EXPECT_EQ(key, host::EntryDetailKey(5, 2));
  key = host::EntryDetailKey(9, 0xFFFF);
  ASSERT_TRUE(store.Create(kDetails, key, "first of 9"));
  // An entry with no details starts at incident 0, not 1.
  EXPECT_EQ(key, host::EntryDetailKey(9, 0));
  RecordKey cell{};
  // The cell key is built field by field; the 0xFFFF in the field at 4 asks Create for the
  // incident, and the first one is 0.
  host::SetKeyUnsigned16(cell, 0, 3);
  host::SetKeyUnsigned16(cell, 2, 5);
  host::SetKeyUnsigned16(cell, 4, 0xFFFF);
  ASSERT_TRUE(store.Create(kCells, cell, "x"));
  EXPECT_EQ(host::KeyUnsigned16(cell, 4), 0);
}

TEST(RecordStoreTest, DeletingADetailMovesTheLaterIncidentsOfItsOwnerDown) {
  RecordStore store;
  store.DeclareFamily(kDetails, RecordFamily::kEntryDetail);
  for (std::uint16_t i = 0; i < 3; ++i)
    store.Put(kDetails, host::EntryDetailKey(5, i), std::string(1, 'a' + i));
  store.Put(kDetails, host::EntryDetailKey(6, 1), "other");
  // Erasing incident 0 of entry 5 moves "b" and "c" down to incidents 0 and 1, so slot 2 becomes
  // empty and entry 6 is untouched.
  ASSERT_TRUE(store.Erase(kDetails, host::EntryDetailKey(5, 0)));
  EXPECT_EQ(*store.Find(kDetails, host::EntryDetailKey(5, 0)), "b");
  EXPECT_EQ(*store.Find(kDetails, host::EntryDetailKey(5, 1)), "c");
  EXPECT_EQ(store.Find(kDetails, host::EntryDetailKey(5, 2)), nullptr);
  EXPECT_EQ(*store.Find(kDetails, host::EntryDetailKey(6, 1)), "other");
  // Incident 2 no longer exists after the move, so erasing it reports false.
  EXPECT_FALSE(store.Erase(kDetails, host::EntryDetailKey(5, 2)));
  // Numbered records keep their numbers.
  for (std::uint16_t item : {1, 2}) store.Put(kMeasures, NumberedKey(item), "m");
  // Item keys are not renumbered on erase: item 2 stays at 2.
  ASSERT_TRUE(store.Erase(kMeasures, NumberedKey(1)));
  EXPECT_NE(store.Find(kMeasures, NumberedKey(2)), nullptr);
}

using RecordApiTest = qxtest::SessionTest;

TEST_F(RecordApiTest, LoadsQuerySizesDeliverAtMostTheCapacityAndEveryCallIsLogged) {
  session().Open(host::Document());
  document().Records().Put(kMeasures, NumberedKey(1), "abcdef");
  RecordKey key = NumberedKey(1);
  std::int32_t size = 0;
  // A null buffer makes the call a size query that reports the record's 6 bytes.
  EXPECT_EQ(api::LoadEData(kMeasures, key.data(), nullptr, &size, kVersion), 1);
  EXPECT_EQ(size, 6) << "the size query";
  char buffer[8] = {};
  size = 4;
  // A capacity of 4 copies only 4 bytes; the zeroed buffer then reads back as "abcd".
  EXPECT_EQ(api::LoadEData(kMeasures, key.data(), buffer, &size, 0x09000000), 1);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(buffer), "abcd") << "no byte past the capacity";
  size = 8;
  // With room to spare, size comes back as the record's real length, 6.
  EXPECT_EQ(api::LoadEData(kMeasures, key.data(), buffer, &size, kVersion), 1);
  EXPECT_EQ(size, 6);
  RecordKey missing = NumberedKey(2);
  size = 8;
  EXPECT_EQ(api::LoadEData(kMeasures, missing.data(), buffer, &size, kVersion), 0);
  EXPECT_EQ(size, 8) << "a failed load leaves the size";

  EXPECT_EQ(api::SaveEData(kMeasures, key.data(), const_cast<char*>("xy"), 2, kVersion), 1);
  EXPECT_EQ(*document().Records().Find(kMeasures, key), "xy");
  EXPECT_EQ(api::SaveEData(kMeasures, missing.data(), const_cast<char*>("xy"), 2, kVersion), 0)
      << "save writes existing records only";
  RecordKey fresh = NumberedKey(0xFFFF);
  // Create with 0xFFFF takes the number after item 1, so fresh becomes item 2.
  EXPECT_EQ(api::CreateEData(kMeasures, fresh.data(), const_cast<char*>("new"), 3, kVersion), 1);
  EXPECT_EQ(fresh, NumberedKey(2));
  RecordKey walk{};
  EXPECT_EQ(api::NextEData(kMeasures, walk.data(), nullptr, 0, kVersion), 1);
  EXPECT_EQ(walk, NumberedKey(1));
  // PreviousEData moves fresh from item 2 back to item 1 in place, and that record is then
  // deleted; the second delete finds nothing.
  EXPECT_EQ(api::PreviousEData(kMeasures, fresh.data(), nullptr, 0, kVersion), 1);
  EXPECT_EQ(fresh, NumberedKey(1));
  EXPECT_EQ(api::DeleteEData(kMeasures, fresh.data(), kVersion), 1);
  EXPECT_EQ(api::DeleteEData(kMeasures, fresh.data(), kVersion), 0);

  const auto& calls = session().RecordCalls();
  // Four loads, two saves, one create, one next, one previous and two deletes make 11 logged
  // calls; calls[1] is the load with capacity 4, and calls[6] is the create.
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls[1].function, "LoadEData");
  EXPECT_EQ(calls[1].size, 4) << "the size on entry";
  EXPECT_EQ(calls[1].version, 0x09000000u);
  EXPECT_EQ(calls[6].function, "CreateEData");
  // The log keeps the key as it was passed in, before Create wrote item 2 into it.
  EXPECT_EQ(calls[6].key, NumberedKey(0xFFFF)) << "the key before the call";
}

TEST_F(RecordApiTest, WithoutADocumentOrAKeyNothingIsFound) {
  RecordKey key = NumberedKey(1);
  std::int32_t size = 0;
  // No document is open yet, so even a present key finds nothing.
  EXPECT_EQ(api::LoadEData(kMeasures, key.data(), nullptr, &size, kVersion), 0);
  session().Open(host::Document());
  // Once a document is open, each call still fails on a null key, a null size pointer, null data
  // or a negative size.
  EXPECT_EQ(api::LoadEData(kMeasures, nullptr, nullptr, &size, kVersion), 0);
  EXPECT_EQ(api::LoadEData(kMeasures, key.data(), nullptr, nullptr, kVersion), 0);
  EXPECT_EQ(api::CreateEData(kMeasures, key.data(), nullptr, 4, kVersion), 0);
  EXPECT_EQ(api::SaveEData(kMeasures, key.data(), nullptr, -1, kVersion), 0);
}

}  // namespace

namespace {

// Tuplet definitions are entry details over the frames' tuplet records.
class TupletDetailTest : public qxtest::SessionTest {
 protected:
  static EDTTuplet2005 Definition(std::uint32_t first) {
    // Only the first word is set, as a marker that tells one definition from another after a load.
    EDTTuplet2005 definition{};
    definition.words[0] = first;
    return definition;
  }
  static RecordKey Key(std::uint32_t entry, std::uint16_t incident) { return host::EntryDetailKey(entry, incident); }
  std::uint32_t tag = quavix::tag::kTupletDetail;
};

TEST_F(TupletDetailTest, DefinitionsAreTheTupletRecordsOfTheEntrysCell) {
  // One staff and one measure holding two chords, so the second entry can own tuplets.
  Open(host::DocumentBuilder().Staves({1}).Measures(1).Chord(1, 1, 0, 0, {{0, 0}}).Chord(1, 1, 0, 512, {{1, 0}}));
  const std::uint32_t second = document().Entries(1, 1, 0)[1].entryNumber;
  // A frame lent before the change sees it, and saving it keeps it.
  EXTGF2005a* frame = api::LoadTGF(0, 1, 1, 0, 1, kVersion);
  ASSERT_NE(frame, nullptr);

  EDTTuplet2005 definition = Definition(7);
  RecordKey key = Key(second, 0xFFFF);
  EXPECT_EQ(api::SaveEData(tag, key.data(), &definition, sizeof definition, kVersion), 0);  // none to replace
  // Create fills in incident 0, the first one for this entry.
  ASSERT_EQ(api::CreateEData(tag, key.data(), &definition, sizeof definition, kVersion), 1);
  EXPECT_EQ(host::KeyUnsigned16(key, 4), 0);
  definition = Definition(8);
  // Create wrote the incident back into key, so 0xFFFF is put back to ask for the next one.
  key = Key(second, 0xFFFF);
  ASSERT_EQ(api::CreateEData(tag, key.data(), &definition, sizeof definition, kVersion), 1);
  EXPECT_EQ(host::KeyUnsigned16(key, 4), 1);
  EXPECT_EQ(api::CreateEData(tag, key.data(), &definition, 12, kVersion), 0);  // not a whole definition
  // The frame lent before the creates now holds both tuplets, the second tied to entry index 1.
  ASSERT_EQ(frame->tupletCount, 2);
  EXPECT_EQ(frame->tuplets[1].entryIndex, 1);

  std::int32_t size = 0;
  key = Key(second, 1);
  ASSERT_EQ(api::LoadEData(tag, key.data(), nullptr, &size, kVersion), 1);
  // The size query reports 30 bytes for a stored definition.
  EXPECT_EQ(size, 30);
  EDTTuplet2005 loaded{};
  ASSERT_EQ(api::LoadEData(tag, key.data(), &loaded, &size, kVersion), 1);
  EXPECT_EQ(loaded.words[0], 8u);

  // Deleting the first moves the second down to incident 0.
  key = Key(second, 0);
  ASSERT_EQ(api::DeleteEData(tag, key.data(), kVersion), 1);
  // After the delete the definition marked 8 answers at incident 0, and incident 1 is gone.
  ASSERT_EQ(api::LoadEData(tag, key.data(), &loaded, &size, kVersion), 1);
  EXPECT_EQ(loaded.words[0], 8u);
  key = Key(second, 1);
  EXPECT_EQ(api::LoadEData(tag, key.data(), &loaded, &size, kVersion), 0);
  // The lent frame shrinks to one tuplet as soon as the record is deleted.
  EXPECT_EQ(frame->tupletCount, 1);

  ASSERT_EQ(api::SaveTGF(frame, kVersion), 1);
  ASSERT_EQ(api::FreeTGF(frame, kVersion), 1);
  // Saving and freeing the frame leaves the document with the single remaining definition.
  ASSERT_EQ(document().Tuplets(1, 1, 0).size(), 1u);
  EXPECT_EQ(document().Tuplets(1, 1, 0)[0].definition.words[0], 8u);
  // Entry number 0 and unknown entries have none.
  key = Key(0, 0xFFFF);
  EXPECT_EQ(api::CreateEData(tag, key.data(), &definition, sizeof definition, kVersion), 0);
  key = Key(999, 0);
  EXPECT_EQ(api::LoadEData(tag, key.data(), &loaded, &size, kVersion), 0);
}

}  // namespace

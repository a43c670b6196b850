/*
 * Checks how collections of host data records fill and empty themselves. LoadAll and
 * LoadAllForItem keep one clone per record reached, and the element custom tag picks which record
 * kind is read. Entry-detail collections key their loads by their note entry's entry number, and
 * DestroyItemAt deletes a host record and renumbers what stays. The Record template gives each
 * family a 4-byte element held inside the object and counts live objects in liveRecords; TearDown
 * requires that count back at 0, so every test also checks that the collection destroys the
 * elements and prototypes it creates. SetUp opens an empty document, declares kEntryTag an
 * entry-detail family and builds entry 42 over a one-chord frame.
 */
#include "framework/collections/FCCollectionData.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/notes/FCNoteEntry.h"
#include "host/document/RecordStore.h"
#include "support/HostFixture.h"
#include "support/TestFrame.h"

namespace {

using host::NumberedKey;
using host::RecordKey;
using quavix::kInterfaceVersion;
using quavix::MakeTag;

// Three record kinds: SetUp declares kEntryTag an entry-detail family, while kNumberedTag and
// kOtherTag are stored under numbered keys.
constexpr std::uint32_t kNumberedTag = MakeTag('t', 'N', 'u', 'm');
constexpr std::uint32_t kOtherTag = MakeTag('t', 'O', 't', 'h');
constexpr std::uint32_t kEntryTag = MakeTag('t', 'E', 'n', 't');

// Record objects alive, so that a test sees which ones the collection kept.
int liveRecords = 0;

// A 4-byte record of a family, embedded in the object. Its tag is the
// custom tag when one is set.
template <typename Family, std::uint32_t kTag>
class Record : public Family {
 public:
  // Each construction, prototype or clone, counts one live record until its destructor runs.
  explicit Record(QxULong version) : Family(version) { ++liveRecords; }
  ~Record() override { --liveRecords; }
  // A nonzero custom tag wins, so a collection can point its elements at another kind, as
  // kOtherTag does below.
  std::uint32_t Tag() override { return this->GetCustomTag() != 0 ? this->GetCustomTag() : kTag; }
  std::int32_t DataSize() override { return 4; }
  // The body lives in the object itself, so no separate block is made or freed.
  void* Allocate() override { return bytes; }
  // Objects made through this are Records of the same family and tag, each counted in liveRecords.
  __FCBaseData* CreateObject(QxULong version) override { return new Record(version); }
  // A clone gets its own 4 bytes and points its data at them with 4 loaded, so its text does not
  // depend on the source object.
  void CloneMemoryFrom(__FCBaseData* source) override {
    std::memcpy(bytes, static_cast<Record*>(source)->bytes, sizeof bytes);
    this->_SetDataPtr(bytes);
    this->_SetLoadedSize(4);
  }
  // The 4 bytes as text, e.g. "one."; every body is exactly 4 characters, so no terminator is
  // needed.
  std::string Text() const { return std::string(bytes, 4); }
  RecordKey Key() const {
    RecordKey key;
    // The key bytes as a RecordKey, for comparison with NumberedKey or EntryDetailKey.
    std::memcpy(key.data(), this->_GetKey(), key.size());
    return key;
  }
  char bytes[4] = {};
};

using Numbered = Record<__FCNoInciOther, kNumberedTag>;
using Incident = Record<__FCInciOther, kNumberedTag>;
using EntryDetail = Record<__FCEntryDetail, kEntryTag>;

class NumberedRecords : public __FCCollectionData {
 public:
  // The element the collection creates for loading; the clones made from it become the
  // collection's items.
  __FCBaseData* CreateElement(QxULong version) override { return new Numbered(version); }
  Numbered* At(int index) const { return static_cast<Numbered*>(GetItemAt(index)); }
};

class IncidentRecords : public __FCCollectionInciOther {
 public:
  __FCInciOther* CreateElement(QxULong version) override { return new Incident(version); }
  Incident* At(int index) const { return static_cast<Incident*>(GetItemAt(index)); }
};

class EntryDetails : public __FCCollectionEntryDetail {
 public:
  using __FCCollectionEntryDetail::__FCCollectionEntryDetail;
  __FCEntryDetail* CreateElement(QxULong version) override { return new EntryDetail(version); }
  EntryDetail* At(int index) const { return static_cast<EntryDetail*>(GetItemAt(index)); }
  // Bodies and incidents in collection order, so a test can compare whole lists at once.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < GetCount(); ++i) texts.push_back(At(i)->Text());
    return texts;
  }
  std::vector<short> Incidents() const {
    std::vector<short> incidents;
    for (int i = 0; i < GetCount(); ++i) incidents.push_back(At(i)->GetIncident());
    return incidents;
  }
};

class FCCollectionDataTest : public qxtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // liveRecords is a global shared by all tests, so each test starts it from 0.
    liveRecords = 0;
    session().Open(host::Document());
    // Records under kEntryTag are then keyed by entry number and incident.
    store().DeclareFamily(kEntryTag, host::RecordFamily::kEntryDetail);
    frame.Chord(0, {{0}});
    // 42 is the number the entry-detail collections use in their keys.
    frame.entry(0).entryNumber = 42;
    // entry is a fixture member, so it outlives every collection a test builds over it.
    entry = std::make_unique<FCNoteEntry>(frame.get(), 0, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(liveRecords, 0) << "a record object was left behind";
    HostTest::TearDown();
  }
  host::RecordStore& store() { return document().Records(); }
  std::size_t HostCalls() { return session().RecordCalls().size(); }
  // Entry 42 with details at incidents 0, 1 and 2, and one past a gap.
  void PutThreeDetails() {
    store().Put(kEntryTag, host::EntryDetailKey(42, 0), "zero");
    store().Put(kEntryTag, host::EntryDetailKey(42, 1), "one.");
    store().Put(kEntryTag, host::EntryDetailKey(42, 2), "two.");
    store().Put(kEntryTag, host::EntryDetailKey(42, 4), "gap.");
    // Entry 43's record shows whether a load strays outside entry 42.
    store().Put(kEntryTag, host::EntryDetailKey(43, 0), "43..");
  }

  qxtest::TestFrame frame;
  std::unique_ptr<FCNoteEntry> entry;
};

// The 4-byte body of numbered item n: "i", the number, dots. Built step by
// step: one compiler warns falsely about the one-expression form.
std::string Label(std::uint16_t item) {
  // Label(7) gives "i7.."; the test items are single-digit, so every body is 4 bytes.
  std::string label = "i";
  label += std::to_string(item);
  label += "..";
  return label;
}

TEST_F(FCCollectionDataTest, LoadAllKeepsAClonePerRecordTheFamilysWalkReachesOverGaps) {
  struct Case {
    std::vector<std::uint16_t> stored;
    std::vector<std::uint16_t> loaded;
  };
  const std::vector<Case> cases = {
      {{1, 3, 7}, {1, 3, 7}},  // the host's next step crosses gaps
      {{1}, {1}},
      {{2, 3}, {}},  // the walk starts at item 1 only
      {{}, {}},
  };
  // Each case opens a fresh document, so the previous case's records are gone.
  for (const Case& c : cases) {
    session().Open(host::Document());
    for (std::uint16_t item : c.stored) store().Put(kNumberedTag, NumberedKey(item), Label(item));
    NumberedRecords records;
    // One host walk starting at item 1; each record reached becomes a clone.
    records.LoadAll(kInterfaceVersion);
    std::vector<std::uint16_t> loaded;
    for (int i = 0; i < records.GetCount(); ++i) {
      loaded.push_back(records.At(i)->GetItemNo());
      EXPECT_EQ(records.At(i)->Text(), Label(loaded.back()));
    }
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(liveRecords, records.GetCount()) << "the prototype is gone";
  }
}

TEST_F(FCCollectionDataTest, ReloadingReplacesTheElementsAndTheCustomTagChoosesTheRecords) {
  store().Put(kNumberedTag, NumberedKey(1), "one.");
  store().Put(kNumberedTag, NumberedKey(2), "two.");
  store().Put(kOtherTag, NumberedKey(1), "oth.");
  NumberedRecords records;
  // The version handed to LoadAll reaches both the elements and the host calls.
  records.LoadAll(0x0E000000);
  ASSERT_EQ(records.GetCount(), 2);
  EXPECT_EQ(records.At(0)->GetVersion(), 0x0E000000u);
  EXPECT_EQ(session().RecordCalls().back().version, 0x0E000000u);

  // Switching the custom tag makes the next load read kOtherTag records under the same keys, and
  // only one of those exists.
  records.SetElementCustomTag(kOtherTag);
  records.LoadAll(kInterfaceVersion);
  ASSERT_EQ(records.GetCount(), 1);
  EXPECT_EQ(records.At(0)->Text(), "oth.");
  EXPECT_EQ(records.At(0)->GetCustomTag(), kOtherTag);
  EXPECT_EQ(liveRecords, 1) << "the first load's elements were destroyed";
}

TEST_F(FCCollectionDataTest, LoadAllForItemStopsAtTheFirstMissingIncident) {
  store().Put(kNumberedTag, NumberedKey(4, 0), "4/0.");
  store().Put(kNumberedTag, NumberedKey(4, 1), "4/1.");
  store().Put(kNumberedTag, NumberedKey(4, 3), "4/3.");
  store().Put(kNumberedTag, NumberedKey(5, 0), "5/0.");
  store().Put(kNumberedTag, NumberedKey(6, 1), "6/1.");
  struct Case {
    std::uint16_t item;
    std::vector<std::string> loaded;
    std::size_t loads;  // the last of them refused
  };
  // Item 4 holds incidents 0, 1 and 3: two load, and the third call, for incident 2, is refused.
  // Item 6 lacks incident 0, so its one call loads nothing.
  const std::vector<Case> cases = {
      {4, {"4/0.", "4/1."}, 3},
      {5, {"5/0."}, 2},
      {6, {}, 1},
      {9, {}, 1},
  };
  IncidentRecords records;
  // The custom tag is set once and kept for every later load of the reused collection.
  records.SetElementCustomTag(kNumberedTag);
  for (const Case& c : cases) {
    const std::size_t before = HostCalls();
    records.LoadAllForItem(c.item, kInterfaceVersion);
    std::vector<std::string> loaded;
    for (int i = 0; i < records.GetCount(); ++i) {
      loaded.push_back(records.At(i)->Text());
      // Elements are keyed by the item and their position, since loading stops at the first
      // missing incident.
      EXPECT_EQ(records.At(i)->Key(), NumberedKey(c.item, static_cast<std::int16_t>(i)));
      EXPECT_EQ(records.At(i)->GetCustomTag(), kNumberedTag);
    }
    EXPECT_EQ(loaded, c.loaded) << "item " << c.item;
    EXPECT_EQ(HostCalls() - before, c.loads) << "item " << c.item;
    // A reused collection holds only the current load; earlier elements are destroyed.
    EXPECT_EQ(liveRecords, records.GetCount());
  }
}

TEST_F(FCCollectionDataTest, EntryDetailsLoadTheEntrysIncidentsUnboundAndStopAtAGap) {
  PutThreeDetails();
  EntryDetails details(entry.get());
  details.SetElementCustomTag(kEntryTag);
  // Only entry 42's incidents 0 to 2 load: the record at 4 lies past the missing 3, and entry 43's
  // record is never asked for.
  details.LoadAll(kInterfaceVersion);
  EXPECT_EQ(details.Texts(), (std::vector<std::string>{"zero", "one.", "two."}));
  EXPECT_EQ(details.Incidents(), (std::vector<short>{0, 1, 2}));
  for (int i = 0; i < details.GetCount(); ++i) {
    EXPECT_EQ(details.At(i)->GetEntryNumber(), 42);
    EXPECT_EQ(details.At(i)->GetNoteEntry(), nullptr) << "clones are bound to nothing";
    EXPECT_EQ(details.At(i)->GetCustomTag(), kEntryTag);
  }
  EXPECT_EQ(session().RecordCalls().back().key, host::EntryDetailKey(42, 3)) << "the walk ends at the gap";
}

TEST_F(FCCollectionDataTest, EntryDetailsWithoutAUsableEntryNumberKeepWhatTheyHeld) {
  PutThreeDetails();
  EntryDetails details(entry.get());
  // No custom tag is set; the element's own tag is kEntryTag, and the three details load.
  details.LoadAll(kInterfaceVersion);
  ASSERT_EQ(details.GetCount(), 3);
  const std::size_t before = HostCalls();

  // Entry number 0 counts as having no entry number: LoadAll keeps the three elements and calls no
  // host function.
  frame.entry(0).entryNumber = 0;
  details.LoadAll(kInterfaceVersion);
  EXPECT_EQ(details.GetCount(), 3) << "entry number 0";
  // The same happens with no note entry bound.
  details.SetNoteEntry(nullptr);
  details.LoadAll(kInterfaceVersion);
  EXPECT_EQ(details.GetCount(), 3) << "no entry";
  EXPECT_EQ(HostCalls(), before);

  // An entry without details empties the collection.
  frame.entry(0).entryNumber = 77;
  details.SetNoteEntry(entry.get());
  details.LoadAll(kInterfaceVersion);
  EXPECT_EQ(details.GetCount(), 0);
}

TEST_F(FCCollectionDataTest, DestroyItemAtDeletesTheRecordAndKeepsTheRestNamingTheirRecords) {
  PutThreeDetails();
  EntryDetails details(entry.get());
  details.LoadAll(kInterfaceVersion);
  // DestroyItemAt(1) deletes entry 42's incident 1 in the host and destroys that element.
  ASSERT_TRUE(details.DestroyItemAt(1));
  EXPECT_EQ(session().RecordCalls().back().function, "DeleteEData");
  EXPECT_EQ(session().RecordCalls().back().key, host::EntryDetailKey(42, 1));
  EXPECT_EQ(details.Texts(), (std::vector<std::string>{"zero", "two."}));
  // The host moves later incidents down by one, and the collection renumbers its elements to
  // match, so "two." is now incident 1.
  EXPECT_EQ(details.Incidents(), (std::vector<short>{0, 1}));
  EXPECT_EQ(liveRecords, 2) << "the destroyed element is gone";
  // Each remaining element names the host record that holds its bytes.
  for (int i = 0; i < details.GetCount(); ++i)
    EXPECT_EQ(*store().Find(kEntryTag, host::EntryDetailKey(
                                           42, static_cast<std::uint16_t>(details.At(i)->GetIncident()))),
              details.At(i)->Text());

  // A second delete at the front leaves one element, renumbered to incident 0.
  ASSERT_TRUE(details.DestroyItemAt(0));
  EXPECT_EQ(details.Incidents(), (std::vector<short>{0}));
  EXPECT_FALSE(details.DestroyItemAt(0)) << "none left";
  EXPECT_EQ(details.GetCount(), 0);
  EXPECT_EQ(store().Find(kEntryTag, host::EntryDetailKey(42, 0)), nullptr);
  EXPECT_EQ(*store().Find(kEntryTag, host::EntryDetailKey(42, 1)), "gap.")
      << "the record past the gap moved down";
}

// A delete the host refuses leaves its records where they were, and so the
// collection: a later save of an element must not write over its neighbour.
TEST_F(FCCollectionDataTest, DestroyItemAtThatTheHostRefusesChangesNothing) {
  PutThreeDetails();
  EntryDetails details(entry.get());
  details.LoadAll(kInterfaceVersion);
  // The first DeleteEData call is refused.
  exports().FailNthCall(host::HostFn::DeleteEData, 1);
  // A refused delete returns false and keeps all three elements with their incidents.
  EXPECT_FALSE(details.DestroyItemAt(0));
  EXPECT_EQ(details.Texts(), (std::vector<std::string>{"zero", "one.", "two."}));
  EXPECT_EQ(details.Incidents(), (std::vector<short>{0, 1, 2}));
  EXPECT_EQ(liveRecords, 3);
  // The third element still names incident 2, so its save rewrites only that record and "one." at
  // incident 1 survives.
  ASSERT_TRUE(details.At(2)->Save());
  EXPECT_EQ(*store().Find(kEntryTag, host::EntryDetailKey(42, 1)), "one.");
  EXPECT_EQ(*store().Find(kEntryTag, host::EntryDetailKey(42, 2)), "two.");
}

TEST_F(FCCollectionDataTest, DestroyItemAtOutsideTheCollectionChangesNothing) {
  PutThreeDetails();
  EntryDetails details(entry.get());
  details.LoadAll(kInterfaceVersion);
  const std::size_t before = HostCalls();
  // -1, one past the end and far past the end are all refused without a host call.
  for (int index : {-1, 3, 1000}) {
    EXPECT_FALSE(details.DestroyItemAt(index)) << index;
    EXPECT_EQ(details.Incidents(), (std::vector<short>{0, 1, 2})) << index;
  }
  EXPECT_EQ(HostCalls(), before) << "nothing deleted";
  // All five stored records remain, including entry 43's and the one past the gap.
  EXPECT_EQ(store().Count(kEntryTag), 5u);
  EXPECT_FALSE(EntryDetails().DestroyItemAt(0)) << "an empty collection";
}

TEST_F(FCCollectionDataTest, ClassNames) {
  NumberedRecords records;
  IncidentRecords incidents;
  EntryDetails details;
  // Each collection reports its base class name, not the name of the test subclass.
  EXPECT_STREQ(records.ClassName(), "__FCCollectionData");
  EXPECT_STREQ(incidents.ClassName(), "__FCCollectionInciOther");
  EXPECT_STREQ(details.ClassName(), "__FCCollectionEntryDetail");
}

}  // namespace

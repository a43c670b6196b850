/*
 * Tests the base record class __FCBaseData against an in-memory fake of the host's load, save,
 * next and delete record functions, which SetUp installs through the fixture's Provide.
 * FixedRecord keeps a 4-byte record inside the object, while DynamicRecord asks the host for the
 * record's length and takes a heap block on every load. The fake logs each call, each size offered
 * to Load and each version passed, so tests can check what the base class sent to the host and in
 * which order. The last two tests use plain TEST and check embedded framework records and the flag
 * helpers without a host.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Framework.h"
#include "framework/core/FCBaseData.h"
#include "interface/HostTypes.h"
#include "pdk/binding/HostFunctions.h"
#include "support/HostFixture.h"

namespace {

// The only tag the fake Load answers; a load under any other tag reports no record.
constexpr std::uint32_t kTag = quavix::MakeTag('t', 'e', 's', 't');

// A host record store for one tag, keyed by the first key byte.
struct FakeStore {
  // Only the first key byte selects a record, so the other key bytes never change which record is
  // found.
  std::map<unsigned char, std::string> records;
  std::vector<std::string> calls;
  // Holds the *size each Load received before Load overwrote it with the record's real length.
  std::vector<std::int32_t> sizesOffered;
  std::vector<std::uint32_t> versions;
};
// Global because the host functions are plain function pointers with nowhere to keep state; SetUp
// resets it for every test.
FakeStore g_store;

// Returns 0 for a wrong tag or unknown key and leaves *size as it was. With a null buffer it only
// reports the length, which is how DynamicRecord::DataSize asks. Otherwise it copies min(length,
// *size) bytes: "a longer text" into a 4-byte buffer copies 4 bytes but sets *size to 13.
std::int32_t QXAPI Load(std::uint32_t tag, void* key, void* buffer, std::int32_t* size,
                        std::uint32_t version) {
  g_store.calls.push_back("load");
  g_store.sizesOffered.push_back(*size);
  g_store.versions.push_back(version);
  auto it = g_store.records.find(*static_cast<unsigned char*>(key));
  if (tag != kTag || it == g_store.records.end()) return 0;
  const auto length = static_cast<std::int32_t>(it->second.size());
  if (buffer != nullptr)
    std::memcpy(buffer, it->second.data(), static_cast<std::size_t>(std::min(length, *size)));
  *size = length;
  return 1;
}
// Replaces the record under the key's first byte with exactly size bytes and always reports
// success; tag and version are ignored.
std::int32_t QXAPI Save(std::uint32_t, void* key, void* buffer, std::int32_t size, std::uint32_t) {
  g_store.calls.push_back("save");
  g_store.records[*static_cast<unsigned char*>(key)] =
      std::string(static_cast<char*>(buffer), static_cast<std::size_t>(size));
  return 1;
}
// Moves the key byte to the next larger stored key: with records {1, 4}, key 1 becomes 4 and
// returns 1, while key 4 returns 0 and stays 4.
std::int32_t QXAPI Next(std::uint32_t, void* key, void*, std::int32_t, std::uint32_t) {
  g_store.calls.push_back("next");
  auto* k = static_cast<unsigned char*>(key);
  auto it = g_store.records.upper_bound(*k);
  if (it == g_store.records.end()) return 0;
  *k = it->first;
  return 1;
}
std::int32_t QXAPI Delete(std::uint32_t, void* key, std::uint32_t) {
  g_store.calls.push_back("delete");
  // Reports success only when a record was really erased, so deleting the same key twice fails the
  // second time.
  return g_store.records.erase(*static_cast<unsigned char*>(key)) ? 1 : 0;
}

// A fixed-size record of 4 bytes embedded in the object.
class FixedRecord : public __FCBaseData {
 public:
  FixedRecord() : __FCBaseData(quavix::kInterfaceVersion) {}
  std::uint32_t Tag() override { return kTag; }
  std::int32_t DataSize() override { return 4; }
  // The embedded array is handed out on every call, so each load reuses the same storage.
  void* Allocate() override { return bytes; }
  __FCBaseData* CreateObject(QxULong) override { return new FixedRecord; }
  // Copies the bytes, then points the data pointer at this object's own array rather than the
  // source's, and marks all 4 bytes as loaded.
  void CloneMemoryFrom(__FCBaseData* source) override {
    std::memcpy(bytes, static_cast<FixedRecord*>(source)->bytes, sizeof bytes);
    _SetDataPtr(bytes);
    _SetLoadedSize(4);
  }
  // Loads at the current key without stepping it first.
  bool LoadFirst() override { return LoadDataBlock(); }
  char bytes[4] = {};
};

// A record whose length is whatever the host stores; heap buffer.
class DynamicRecord : public __FCBaseData {
 public:
  explicit DynamicRecord(QxULong version = quavix::kInterfaceVersion) : __FCBaseData(version) {}
  ~DynamicRecord() override { Deallocate(); }
  std::uint32_t Tag() override { return kTag; }
  std::int32_t DataSize() override {
    QxLong size = 0;
    // Asks the host for the length with a null buffer; a missing record yields 0. For "short" this
    // gives 5.
    return FX_LoadEData(Tag(), _GetKey(), nullptr, &size, GetVersion()) ? size : 0;
  }
  void* Allocate() override {
    // Counted so a test can prove a new block is taken per load; DataSize asks the host again so
    // the block matches the record's current length.
    ++allocations;
    return _NewBlock(DataSize());
  }
  // Releases the block; the destructor calls this so no block outlives the object.
  void Deallocate() override { _DeleteBlock(_GetDataPtr()); }
  bool IsDynamicSize() override { return true; }
  // Passes the version on to the new object.
  __FCBaseData* CreateObject(QxULong version) override { return new DynamicRecord(version); }
  bool LoadFirst() override { return LoadDataBlock(); }
  std::string Text() const {
    // The text is exactly GetLoadedSize bytes; the buffer has no terminating zero.
    return std::string(static_cast<char*>(_GetDataPtr()), static_cast<std::size_t>(GetLoadedSize()));
  }
  int allocations = 0;
};

class FCBaseDataTest : public qxtest::HostTest {
 protected:
  // The store is cleared before the host functions are installed, so no test sees another's
  // records or call log.
  void SetUp() override {
    HostTest::SetUp();
    g_store = {};
    Provide("FX_LoadEData", &Load);
    Provide("FX_SaveEData", &Save);
    Provide("FX_NextEData", &Next);
    Provide("FX_DeleteEData", &Delete);
  }
};

TEST_F(FCBaseDataTest, FixedSizeRecordLoadsIntoItsEmbeddedBytesEveryTime) {
  g_store.records[0] = "abcd";
  FixedRecord record;
  EXPECT_EQ(record.GetLoadedSize(), 0);
  ASSERT_TRUE(record.LoadDataBlock());
  EXPECT_EQ(record._GetDataPtr(), record.bytes);
  EXPECT_EQ(std::string(record.bytes, 4), "abcd");
  ASSERT_TRUE(record.LoadDataBlock());
  EXPECT_EQ(record._GetDataPtr(), record.bytes);
  // The fixed size 4 is offered to the host on each load, not only the first.
  EXPECT_EQ(g_store.sizesOffered, (std::vector<std::int32_t>{4, 4}));
  EXPECT_EQ(g_store.versions[0], quavix::kInterfaceVersion);
}

// The host length goes from 5 to 13 bytes between loads, so the second load must take a new,
// larger block.
TEST_F(FCBaseDataTest, DynamicRecordGetsAFreshBufferSizedByTheHostOnEachLoad) {
  g_store.records[0] = "short";
  DynamicRecord record;
  ASSERT_TRUE(record.LoadDataBlock());
  EXPECT_EQ(record.Text(), "short");
  g_store.records[0] = "a longer text";
  ASSERT_TRUE(record.LoadDataBlock());  // the first block is released (the sanitizer build checks)
  EXPECT_EQ(record.Text(), "a longer text");
  EXPECT_EQ(record.allocations, 2);
}

// After a failed load the loaded size is 0, and Save then refuses without any host call.
TEST_F(FCBaseDataTest, FailedLoadLeavesNoDataSoSaveDoesNotReachTheHost) {
  g_store.records[0] = "abcd";
  FixedRecord record;
  ASSERT_TRUE(record.LoadDataBlock());
  EXPECT_TRUE(record.Save());
  record._GetKey()[0] = 9;  // no such record
  EXPECT_FALSE(record.LoadDataBlock());
  EXPECT_EQ(record.GetLoadedSize(), 0);
  g_store.calls.clear();
  EXPECT_FALSE(record.Save());
  EXPECT_TRUE(g_store.calls.empty());
}

// LoadNext steps the key with the host's next function and then loads; when stepping is refused,
// the earlier data and size stay and no load follows.
TEST_F(FCBaseDataTest, LoadNextStepsTheKeyAndKeepsTheDataWhenRefused) {
  g_store.records = {{1, "one."}, {4, "four"}};
  FixedRecord record;
  record._GetKey()[0] = 1;
  ASSERT_TRUE(record.LoadFirst());
  ASSERT_TRUE(record.LoadNext());
  EXPECT_EQ(record._GetKey()[0], 4);
  EXPECT_EQ(std::string(record.bytes, 4), "four");
  EXPECT_FALSE(record.LoadNext());
  EXPECT_EQ(std::string(record.bytes, 4), "four");
  EXPECT_EQ(record.GetLoadedSize(), 4);
  EXPECT_EQ(g_store.calls.back(), "next");  // refused: no load after it
}

// DeleteData removes only the host record; the bytes already loaded into the object are kept.
TEST_F(FCBaseDataTest, DeleteRemovesTheHostRecordButNotTheObjectsBytes) {
  g_store.records[2] = "wxyz";
  FixedRecord record;
  record._GetKey()[0] = 2;
  ASSERT_TRUE(record.LoadDataBlock());
  EXPECT_TRUE(record.DeleteData());
  EXPECT_TRUE(g_store.records.empty());
  EXPECT_EQ(std::string(record.bytes, 4), "wxyz");
  EXPECT_FALSE(record.DeleteData());
}

TEST_F(FCBaseDataTest, ClonesCopyKeyVersionCustomTagAndBytes) {
  g_store.records[3] = "dynamic bytes";
  // A version other than the default, so the clone's version can be told apart.
  DynamicRecord loaded(0x0A000000);
  loaded._GetKey()[0] = 3;
  // The store ignores byte 7, so setting it checks that all 8 key bytes are copied, not just the
  // one used to look up.
  loaded._GetKey()[7] = 0xEE;
  loaded.SetCustomTag(quavix::MakeTag('c', 'u', 's', 't'));
  ASSERT_TRUE(loaded.LoadDataBlock());
  __FCBaseData* clone = loaded.CreateClone();
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->ClassName(), "__FCBaseData");
  EXPECT_EQ(clone->GetVersion(), 0x0A000000u);
  EXPECT_EQ(clone->GetCustomTag(), loaded.GetCustomTag());
  EXPECT_EQ(std::memcmp(clone->_GetKey(), loaded._GetKey(), 8), 0);
  EXPECT_EQ(static_cast<DynamicRecord*>(clone)->Text(), "dynamic bytes");
  // The clone has its own block rather than sharing the source's.
  EXPECT_NE(clone->_GetDataPtr(), loaded._GetDataPtr());
  // Cloning into an object that already holds a block replaces it without a leak.
  clone->CloneFrom(&loaded);
  EXPECT_EQ(static_cast<DynamicRecord*>(clone)->Text(), "dynamic bytes");
  delete clone;

  // An object never loaded clones with no data but keeps its key.
  DynamicRecord never;
  never._GetKey()[0] = 5;
  __FCBaseData* empty = never.CreateClone();
  EXPECT_EQ(empty->GetLoadedSize(), 0);
  EXPECT_EQ(empty->_GetKey()[0], 5);
  delete empty;

  g_store.records[0] = "abcd";
  FixedRecord fixed;
  ASSERT_TRUE(fixed.LoadDataBlock());
  __FCBaseData* fixedClone = fixed.CreateClone();
  EXPECT_EQ(std::string(static_cast<FixedRecord*>(fixedClone)->bytes, 4), "abcd");
  // The fixed clone's data pointer is its own embedded array, as CloneMemoryFrom sets it.
  EXPECT_EQ(fixedClone->_GetDataPtr(), static_cast<FixedRecord*>(fixedClone)->bytes);
  delete fixedClone;
}

TEST_F(FCBaseDataTest, ClearDataReleasesTheBufferAndTheKeyStays) {
  g_store.records[1] = "xy";
  DynamicRecord record;
  record._GetKey()[0] = 1;
  ASSERT_TRUE(record.LoadDataBlock());
  // Releases the block and empties the loaded size, but the key stays so the same record can be
  // loaded again.
  record.ClearData();
  EXPECT_EQ(record._GetDataPtr(), nullptr);
  EXPECT_EQ(record.GetLoadedSize(), 0);
  EXPECT_EQ(record._GetKey()[0], 1);
  ASSERT_TRUE(record.LoadDataBlock());
  EXPECT_EQ(record.Text(), "xy");
}

// Allocate hands out the buffer to load into and makes it the data buffer,
// for every class whose record is embedded in the object.
TEST(FCBaseDataAllocateTest, EveryEmbeddedRecordBecomesTheDataBuffer) {
  // Each listed framework record has a fixed size, and Allocate must return the same non-null
  // buffer every time and make it the data pointer.
  const QxULong v = quavix::kInterfaceVersion;
  std::vector<std::unique_ptr<__FCBaseData>> records;
  records.push_back(std::make_unique<FCMeasure>(v));
  records.push_back(std::make_unique<FCMeasureNumberRegion>(v));
  records.push_back(std::make_unique<FCKeySignature>(v));
  records.push_back(std::make_unique<FCStaff>(v));
  records.push_back(std::make_unique<FCCurrentStaffSpec>(v));
  records.push_back(std::make_unique<FCPage>(v));
  records.push_back(std::make_unique<FCClefDef>(v));
  records.push_back(std::make_unique<FCTextBlock>(v));
  records.push_back(std::make_unique<FCExpression>(v));
  records.push_back(std::make_unique<FCStaffListElement>(v));
  records.push_back(std::make_unique<FCMidiExpression>(v));
  records.push_back(std::make_unique<FCArticulation>(v));
  records.push_back(std::make_unique<FCArticulationDef>(v));
  for (const auto& record : records) {
    SCOPED_TRACE(record->ClassName());
    ASSERT_FALSE(record->IsDynamicSize());
    void* buffer = record->Allocate();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(record->_GetDataPtr(), buffer);
    EXPECT_EQ(record->Allocate(), buffer) << "the same record every time";
  }
}

// The flag helpers must work at odd addresses and touch only the word they are given: clearing
// mask 0x8001 from 0xFFFF gives 0x7FFE, and a zero mask leaves the word as it was.
TEST(FCBaseFlagsTest, SetAndClearBitsOfMisalignedWords) {
  struct Case {
    unsigned short before, mask;
    bool set;
    unsigned short after;
  };
  for (const Case& c : {Case{0x0007, 0x0004, false, 0x0003}, Case{0x0003, 0x0004, true, 0x0007},
                        Case{0xFFFF, 0x8001, false, 0x7FFE}, Case{0x0000, 0x0000, true, 0x0000}}) {
    unsigned char bytes[3] = {0xAA, 0, 0};
    // Copied with memcpy because the target address is odd.
    std::memcpy(bytes + 1, &c.before, 2);  // an odd address
    __FCBase::Set16BitFlag(reinterpret_cast<unsigned short*>(bytes + 1), c.mask, c.set);
    unsigned short after;
    std::memcpy(&after, bytes + 1, 2);
    EXPECT_EQ(after, c.after);
    // The byte before the word must not change.
    EXPECT_EQ(bytes[0], 0xAA);
  }
  unsigned char bytes[5] = {};
  const std::uint32_t word = 0x40000001;
  std::memcpy(bytes + 1, &word, 4);
  // Setting 0x40200000 on 0x40000001 gives 0x40200001; clearing bit 0 next leaves 0x40200000.
  __FCBase::Set32BitFlag(reinterpret_cast<QxULong*>(bytes + 1), 0x40200000, true);
  __FCBase::Set32BitFlag(reinterpret_cast<QxULong*>(bytes + 1), 0x00000001, false);
  std::uint32_t after;
  std::memcpy(&after, bytes + 1, 4);
  EXPECT_EQ(after, 0x40200000u);
}

}  // namespace

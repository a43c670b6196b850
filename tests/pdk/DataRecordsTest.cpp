/*
 * Tests the record wrappers (FX_LoadEData, FX_SaveEData and the others) against the substitute
 * host from qxtest::HostTest. Each test calls a wrapper and then inspects the session's recorded
 * record calls, the document's record store, the caller's buffer and the alerts caught by a
 * provided FX_AlertMessage. SetUp clears the alert log and opens a fresh document, so every test
 * starts with an empty store. The tests cover four behaviours: the version is adjusted by tag and
 * body size, some of those adjustments raise a warning, some tags get a second host load, and a
 * failed load clears a block of the caller's buffer, with a related-record fallback for one tag.
 */
#include "pdk/binding/DataRecords.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/document/RecordStore.h"
#include "pdk/binding/HostFunctions.h"
#include "support/HostFixture.h"

namespace {

using host::NumberedKey;
using host::RecordKey;
using quavix::MakeTag;

// Holds every alert text the wrappers raise through Alert. SetUp and each wrapper pass of the
// version test clear it, so a comparison sees only the current call's alerts.
std::vector<std::string> g_alerts;

// Stands in for the host's alert function. It ignores every argument except the text, records that
// text and answers 1.
std::int32_t QXAPI Alert(std::int32_t, std::uint32_t, std::int32_t, const char* text, std::uint32_t) {
  g_alerts.push_back(text);
  return 1;
}

// A host that fails the load but writes one byte into the buffer first.
std::int32_t QXAPI FailAfterWriting(std::uint32_t, void*, void* buffer, std::int32_t* size, std::uint32_t) {
  // Index 5 lies inside every cleared block the tests use, so the wrapper can see a nonzero byte
  // even though the host answered 0. The guard leaves a size query or a buffer of 5 bytes or fewer
  // untouched.
  if (buffer != nullptr && *size > 5) static_cast<unsigned char*>(buffer)[5] = 0x11;
  return 0;
}

class DataRecordsTest : public qxtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_alerts.clear();
    // Routes wrapper warnings to Alert, so they land in g_alerts.
    Provide("FX_AlertMessage", &Alert);
    // A new document gives each test an empty record store, which store() then returns.
    session().Open(host::Document());
  }
  host::RecordStore& store() { return document().Records(); }
  // Reads back() of the recorded calls, so a caller must first make sure some call reached the
  // host. On an empty list, back() is undefined.
  const host::Session::RecordCall& LastCall() { return session().RecordCalls().back(); }
};

// The warning texts are compared whole, so any change of wording in the wrappers must be matched
// here.
constexpr const char* kTextBlockWarning =
    "Warning to plug-in developer: EDTTextBlock2004 used with wrong version parameter";
constexpr const char* kGfholdWarning =
    "Warning to plug-in developer: EDTGfhold2004 used with wrong version parameter";
constexpr const char* kShapeWarning =
    "Warning to plug-in developer: EDTShapeExpression2004 used with wrong version parameter";

TEST_F(DataRecordsTest, TheVersionIsMadeToAgreeWithTheBodySize) {
  // versionIn is what the caller passes and versionSeen is what the host must receive. A non-null
  // warning must be raised exactly once per wrapper call.
  struct Case {
    const char* tag;
    std::uint32_t tagValue;
    std::int32_t size;
    std::uint32_t versionIn;
    std::uint32_t versionSeen;
    const char* warning;  // or null
  };
  const std::uint32_t soss = MakeTag('S', 'O', 'S', 'S');
  // The version is moved in both directions to fit the size. For SOMS at size 26, 0x09000000 is
  // raised to 0x0A000000 while 0x0F000200 passes unchanged. At size 24 the same 0x0F000200 is
  // lowered to 0x09000000. The last row shows that an unlisted tag passes its version untouched.
  const Case cases[] = {
      {"SOMS", MakeTag('S', 'O', 'M', 'S'), 26, 0x09000000, 0x0A000000, nullptr},
      {"SOMS", MakeTag('S', 'O', 'M', 'S'), 26, 0x0F000200, 0x0F000200, nullptr},
      {"SOMS", MakeTag('S', 'O', 'M', 'S'), 24, 0x0F000200, 0x09000000, nullptr},
      {"SOMS", MakeTag('S', 'O', 'M', 'S'), 30, 0x05000000, 0x05000000, nullptr},
      {"SOSS", soss, 28, 0x09FFFFFF, 0x0A000000, nullptr},
      {"4F025353", 0x4F025353, 28, 0x08000000, 0x0A000000, nullptr},
      {"SOSS", soss, 24, 0x05FFFFFF, 0x06000000, nullptr},
      {"SOSS", soss, 24, 0x06000000, 0x06000000, nullptr},
      {"4F025353", 0x4F025353, 22, 0x0F000200, 0x05000000, nullptr},
      {"SOIS", MakeTag('S', 'O', 'I', 'S'), 66, 0x0F000200, 0x05000000, nullptr},
      {"SOIS", MakeTag('S', 'O', 'I', 'S'), 102, 0x05000000, 0x08000000, nullptr},
      {"SOIS", MakeTag('S', 'O', 'I', 'S'), 114, 0x0F000200, 0x0F000200, nullptr},
      {"SOTX", MakeTag('S', 'O', 'T', 'X'), 48, 0x0F000200, 0x08000000, nullptr},
      {"SOTX", MakeTag('S', 'O', 'T', 'X'), 48, 0x05000000, 0x05000000, nullptr},
      {"SOTX", MakeTag('S', 'O', 'T', 'X'), 26, 0x08000000, 0x09000000, kTextBlockWarning},
      {"SOTX", MakeTag('S', 'O', 'T', 'X'), 26, 0x0F000200, 0x0F000200, nullptr},
      {"SDGF", MakeTag('S', 'D', 'G', 'F'), 12, 0x09000000, 0x08000000, nullptr},
      {"SDGF", MakeTag('S', 'D', 'G', 'F'), 10, 0x08FFFFFF, 0x09000000, kGfholdWarning},
      {"otDO", MakeTag('o', 't', 'D', 'O'), 12, 0x0F000200, 0x08000000, nullptr},
      {"otDO", MakeTag('o', 't', 'D', 'O'), 34, 0x05000000, 0x09000000, kShapeWarning},
      {"otDO", MakeTag('o', 't', 'D', 'O'), 34, 0x09000000, 0x09000000, nullptr},
      {"other tag", MakeTag('a', 'b', 'c', 'd'), 26, 0x01000000, 0x01000000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " size " + std::to_string(c.size) + " version " +
                 std::to_string(c.versionIn));
    RecordKey key = NumberedKey(1);
    // The buffer is zeroed and 128 bytes long, which is more than the largest size in the table
    // (114).
    unsigned char buffer[128] = {};
    // Every adapted wrapper, each with the same rule.
    for (const char* function : {"LoadEData", "SaveEData", "CreateEData", "NextEData", "PreviousEData"}) {
      // Clearing the log before each wrapper judges that wrapper's warnings alone.
      g_alerts.clear();
      const std::string name = function;
      // The size is reset on every pass because FX_LoadEData takes it by pointer and may rewrite
      // it.
      QxLong size = c.size;
      if (name == "LoadEData") FX_LoadEData(c.tagValue, key.data(), buffer, &size, c.versionIn);
      if (name == "SaveEData") FX_SaveEData(c.tagValue, key.data(), buffer, size, c.versionIn);
      if (name == "CreateEData") FX_CreateEData(c.tagValue, key.data(), buffer, size, c.versionIn);
      if (name == "NextEData") FX_NextEData(c.tagValue, key.data(), buffer, size, c.versionIn);
      if (name == "PreviousEData") FX_PreviousEData(c.tagValue, key.data(), buffer, size, c.versionIn);
      // ASSERT stops the case if this wrapper never reached the host. Otherwise LastCall() would
      // report an earlier wrapper's call and the version check would mislead.
      ASSERT_EQ(LastCall().function, name);
      EXPECT_EQ(LastCall().version, c.versionSeen) << name;
      // The warning comes on every such call.
      EXPECT_EQ(g_alerts, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
          << name;
    }
  }
  // A size of 0 (a step, a size query) never changes the version.
  RecordKey key{};
  // With a null buffer and size 0, the SOMS call keeps 0x09000000, although the table raises that
  // version at size 26.
  FX_NextEData(MakeTag('S', 'O', 'M', 'S'), key.data(), nullptr, 0, 0x09000000);
  EXPECT_EQ(LastCall().version, 0x09000000u);
  // Deleting forwards the version as it is.
  FX_DeleteEData(MakeTag('S', 'O', 'T', 'X'), key.data(), 0x05000000);
  EXPECT_EQ(LastCall().version, 0x05000000u);
  // g_alerts still holds what the last table case raised, which is nothing for the unlisted tag.
  // An empty log therefore shows that neither of these two calls warned.
  EXPECT_TRUE(g_alerts.empty());
}

TEST_F(DataRecordsTest, LoadsThatTheHostServesAtOnceReachItTwiceForTheWorkedAroundKinds) {
  const std::uint32_t articulationDef = 0x4F044958;
  // The stored record is 60 bytes long, so it exactly fills the buffer below.
  store().Put(articulationDef, NumberedKey(1), std::string(60, 'a'));
  RecordKey key = NumberedKey(1);
  unsigned char buffer[60] = {};
  QxLong size = sizeof buffer;
  EXPECT_EQ(FX_LoadEData(articulationDef, key.data(), buffer, &size, quavix::kInterfaceVersion), 1);
  // A single wrapper call produces two recorded host calls for this tag, and the last byte
  // arriving shows the data still lands.
  EXPECT_EQ(session().RecordCalls().size(), 2u);
  EXPECT_EQ(buffer[59], 'a');
  // Other kinds reach it once.
  store().Put(MakeTag('a', 'b', 'c', 'd'), NumberedKey(1), "x");
  // The previous load may have rewritten size, so it is restored before the next query.
  size = sizeof buffer;
  EXPECT_EQ(FX_LoadEData(MakeTag('a', 'b', 'c', 'd'), key.data(), buffer, &size, quavix::kInterfaceVersion),
            1);
  // The count rises from 2 to 3: one host call for an ordinary tag.
  EXPECT_EQ(session().RecordCalls().size(), 3u);
}

TEST_F(DataRecordsTest, AFailedLoadOfAClearedKindCountsWhenTheHostWroteIntoTheBuffer) {
  for (const std::uint32_t tag : {0x4F044958u, 0x4F096649u}) {
    RecordKey key = NumberedKey(1);
    unsigned char buffer[120];
    // Filling with 0x55 makes cleared bytes show as 0 and untouched bytes as 0x55.
    std::memset(buffer, 0x55, sizeof buffer);
    QxLong size = sizeof buffer;
    // The real host fails and writes nothing: the cleared bytes stay zero.
    EXPECT_EQ(FX_LoadEData(tag, key.data(), buffer, &size, quavix::kInterfaceVersion), 0);
    // The two tags clear blocks of different lengths: 48 bytes for one and 108 for the other. The
    // byte right after the block must keep 0x55.
    const std::size_t cleared = tag == 0x4F044958u ? 48 : 108;
    for (std::size_t i = 0; i < cleared; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[cleared], 0x55) << "only the block is cleared";
  }
  Provide("FX_LoadEData", &FailAfterWriting);
  // The wrapper keeps the first address it looked up, so without this reset the old load would
  // stay bound and FailAfterWriting would never run.
  qxtest::ResetModuleState();  // bind the load anew
  RecordKey key = NumberedKey(1);
  unsigned char buffer[48];
  QxLong size = sizeof buffer;
  // The host answers 0, but buffer[5] turned 0x11 inside the cleared 48-byte block, so the wrapper
  // reports success.
  EXPECT_EQ(FX_LoadEData(0x4F044958, key.data(), buffer, &size, quavix::kInterfaceVersion), 1);
}

// The clearing stays inside the caller's buffer, however small.
TEST_F(DataRecordsTest, ASmallBufferIsNotClearedPastItsEnd) {
  RecordKey key = NumberedKey(1);
  unsigned char buffer[16];
  std::memset(buffer, 0x55, sizeof buffer);
  // The size is 8 although this tag's block is 108 bytes, so only bytes 0 to 7 may be cleared.
  QxLong size = 8;
  EXPECT_EQ(FX_LoadEData(0x4F096649, key.data(), buffer, &size, quavix::kInterfaceVersion), 0);
  EXPECT_EQ(buffer[7], 0);
  EXPECT_EQ(buffer[8], 0x55);
}

TEST_F(DataRecordsTest, AMissingStaffStyleRecordLoadsEmptyWhenItsRelatedRecordExists) {
  const std::uint32_t sosd = MakeTag('S', 'O', 'S', 'D');
  const std::uint32_t otsd = MakeTag('o', 't', 'S', 'D');
  // The key's second field is 3. The related lookup below must use the same key with that field
  // set to 0.
  RecordKey key = NumberedKey(4, 3);
  unsigned char buffer[100];
  std::memset(buffer, 0x55, sizeof buffer);
  QxLong size = 100;
  // With the store still empty, neither record exists, so the load fails.
  EXPECT_EQ(FX_LoadEData(sosd, key.data(), buffer, &size, quavix::kInterfaceVersion), 0)
      << "no related record";
  store().Put(otsd, NumberedKey(4, 0), std::string(12, 'o'));
  // Only the related record exists under key (4, 0), yet the load now succeeds.
  EXPECT_EQ(FX_LoadEData(sosd, key.data(), buffer, &size, quavix::kInterfaceVersion), 1);
  // The wrapper zero-fills 66 bytes but leaves the caller's size at 100, not 66.
  EXPECT_EQ(size, 100) << "the size stays";
  for (int i = 0; i < 66; ++i) ASSERT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(buffer[66], 0x55);
  // The wrapper's last host call is the lookup of the related record. Its recorded size is 12, the
  // length of the stored record.
  const auto& related = session().RecordCalls().back();
  EXPECT_EQ(related.tag, otsd);
  EXPECT_EQ(related.key, NumberedKey(4, 0)) << "the second key field set to 0";
  EXPECT_EQ(related.size, 12);
  QxLong query = 0;
  // A size query with a null buffer answers 1 and reports the 66-byte length of the empty record.
  EXPECT_EQ(FX_LoadEData(sosd, key.data(), nullptr, &query, quavix::kInterfaceVersion), 1);
  EXPECT_EQ(query, 66);
  // Without a key there is no related record to look for, as on every
  // other load path.
  EXPECT_EQ(FX_LoadEData(sosd, nullptr, buffer, &size, quavix::kInterfaceVersion), 0);
  // Neither a full load nor a size query succeeds without a key.
  EXPECT_EQ(FX_LoadEData(sosd, nullptr, nullptr, &query, quavix::kInterfaceVersion), 0);
}

}  // namespace

/*
 * Tests the browsers that walk a host document's records through one record object: ForEach,
 * FindFirst, LoadAnElement, ToEndFrom and GetCount. PutItems stores 4-byte texts under numbered
 * keys and one tag in a freshly opened document. The Record template gives each record family an
 * embedded 4-byte record and counts objects in two global counters, so tests can check that a walk
 * creates one object and that browsers delete every object they do not hand back. LoggingHandler
 * records each handler call in order, and its fields choose each answer, so tests compare the
 * exact call sequence.
 */
#include "framework/browsers/FCBrowserBaseData.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/document/RecordStore.h"
#include "support/HostFixture.h"

namespace {

using host::NumberedKey;
using quavix::kInterfaceVersion;
using quavix::MakeTag;
using Log = std::vector<std::string>;

constexpr std::uint32_t kTag = MakeTag('t', 'B', 'r', 'w');

// Objects constructed minus objects destroyed; TearDown requires it to be 0.
int liveRecords = 0;
// Objects constructed; tests reset it before a walk to count how many that walk made.
int createdRecords = 0;

// A 4-byte record of a family, embedded in the object.
template <typename Family>
class Record : public Family {
 public:
  Record() : Family(kInterfaceVersion) {
    ++liveRecords;
    ++createdRecords;
  }
  ~Record() override { --liveRecords; }
  std::uint32_t Tag() override { return kTag; }
  std::int32_t DataSize() override { return 4; }
  void* Allocate() override { return bytes; }
  // Objects made here also count in both counters.
  __FCBaseData* CreateObject(QxULong) override { return new Record; }
  std::string Text() const { return std::string(bytes, 4); }
  char bytes[4] = {};
};

using Numbered = Record<__FCNoInciOther>;
using Global = Record<__FCGlobals>;

// Written to the documented type of CreateAnObject, as a plug-in's browser is.
class NumberedBrowser : public __FCBrowserNoInciOther {
 public:
  // Builds records of the family this browser walks.
  __FCBaseData* CreateAnObject() override { return new Numbered; }
};

// A numbered-record browser whose objects are not numbered records.
class MisfitBrowser : public __FCBrowserNoInciOther {
 public:
  // Builds objects of another family, so a load through this browser must refuse them and delete
  // them.
  __FCBaseData* CreateAnObject() override { return new Global; }
};

class GlobalBrowser : public __FCBrowserBaseData {
 public:
  __FCBaseData* CreateAnObject() override { return new Global; }
};

// The bytes a record object holds.
std::string NameOf(__FCBase* object) {
  // Handlers receive a __FCBase pointer, so the record interface is reached through a cast.
  auto* record = dynamic_cast<__FCBaseData*>(object);
  return std::string(static_cast<const char*>(record->_GetDataPtr()),
                     static_cast<std::size_t>(record->GetLoadedSize()));
}

// Logs every call; each answer is the test's to choose.
class LoggingHandler : public FCIteratorHandler {
 public:
  bool PreProcess() override {
    log.push_back("PreProcess");
    // Answering false cancels the walk: no other handler call follows, and no record object is
    // made.
    return preProcess;
  }
  bool PreProcessIfExist() override {
    log.push_back("PreProcessIfExist");
    // Answering false skips the records, but PostProcess still runs.
    return preProcessIfExist;
  }
  bool Iterate(__FCBase* record) override {
    log.push_back("Iterate " + NameOf(record));
    // Answering false ends the walk after this record.
    return NameOf(record) != stopAt;
  }
  bool Match(__FCBase* record) override {
    log.push_back("Match " + NameOf(record));
    // Answering true ends FindFirst with this record as its result.
    return NameOf(record) == match;
  }
  void PostProcessIfExist() override { log.push_back("PostProcessIfExist"); }
  void PostProcess() override { log.push_back("PostProcess"); }

  bool preProcess = true;
  bool preProcessIfExist = true;
  std::string stopAt;  // Iterate answers false for it
  std::string match;
  Log log;
};

class FCBrowserBaseDataTest : public qxtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    liveRecords = 0;
    createdRecords = 0;
    // Opens a fresh document so no records remain from an earlier test.
    session().Open(host::Document());
  }
  void TearDown() override {
    EXPECT_EQ(liveRecords, 0) << "a record object was left behind";
    HostTest::TearDown();
  }
  // Item numbers below 10 give exactly 4 bytes of text, matching DataSize: item 5 is stored as
  // "#5..".
  void PutItems(const std::vector<std::uint16_t>& items) {
    for (std::uint16_t item : items)
      document().Records().Put(kTag, NumberedKey(item), "#" + std::to_string(item) + "..");
  }
};

TEST_F(FCBrowserBaseDataTest, ForEachCallsTheHandlerInItsOrderAndStepsOverGaps) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> items;
    bool preProcess;
    bool preProcessIfExist;
    std::string stopAt;
    // The count of records for which Iterate answered true: stopping at "#2.." after "#1.." gives
    // 1.
    int result;
    Log log;
    int created;
  };
  const std::vector<Case> cases = {
      {"all",
       {1, 2, 5},
       true,
       true,
       "",
       3,
       {"PreProcess", "PreProcessIfExist", "Iterate #1..", "Iterate #2..", "Iterate #5..",
        "PostProcessIfExist", "PostProcess"},
       1},
      {"stopped",
       {1, 2, 5},
       true,
       true,
       "#2..",
       1,
       {"PreProcess", "PreProcessIfExist", "Iterate #1..", "Iterate #2..", "PostProcessIfExist",
        "PostProcess"},
       1},
      {"cancelled", {1, 2, 5}, false, true, "", 0, {"PreProcess"}, 0},
      {"skipped", {1, 2, 5}, true, false, "", 0, {"PreProcess", "PreProcessIfExist", "PostProcess"}, 1},
      {"no first record", {2, 5}, true, true, "", 0, {"PreProcess", "PostProcess"}, 1},
  };
  for (const Case& c : cases) {
    // A new document per case keeps the items of earlier cases out of this one.
    session().Open(host::Document());
    PutItems(c.items);
    createdRecords = 0;
    LoggingHandler handler;
    handler.preProcess = c.preProcess;
    handler.preProcessIfExist = c.preProcessIfExist;
    handler.stopAt = c.stopAt;
    NumberedBrowser browser;
    EXPECT_EQ(browser.ForEach(&handler), c.result) << c.name;
    EXPECT_EQ(handler.log, c.log) << c.name;
    EXPECT_EQ(createdRecords, c.created) << c.name << ": one record object per walk";
    EXPECT_EQ(liveRecords, 0) << c.name;
  }
}

// The matched object goes to the caller, who then owns it; a found match ends with
// PostProcessIfExist and no PostProcess.
TEST_F(FCBrowserBaseDataTest, FindFirstHandsTheMatchedRecordToTheCaller) {
  PutItems({1, 2, 5, 6});
  LoggingHandler handler;
  handler.match = "#5..";
  NumberedBrowser browser;
  std::unique_ptr<__FCBase> found(browser.FindFirst(&handler));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<Numbered*>(found.get())->GetItemNo(), 5);
  EXPECT_EQ(NameOf(found.get()), "#5..");
  EXPECT_EQ(handler.log, (Log{"PreProcess", "PreProcessIfExist", "Match #1..", "Match #2..", "Match #5..",
                              "PostProcessIfExist"}));
  EXPECT_EQ(liveRecords, 1) << "the caller's";
}

// Without a match, PostProcess runs but PostProcessIfExist does not.
TEST_F(FCBrowserBaseDataTest, FindFirstWithoutAMatchReturnsNoneAfterPostProcess) {
  PutItems({1, 2});
  struct Case {
    const char* name;
    bool preProcess;
    bool preProcessIfExist;
    Log log;
  };
  const std::vector<Case> cases = {
      {"no match",
       true,
       true,
       {"PreProcess", "PreProcessIfExist", "Match #1..", "Match #2..", "PostProcess"}},
      {"cancelled", false, true, {"PreProcess"}},
      {"skipped", true, false, {"PreProcess", "PreProcessIfExist", "PostProcess"}},
  };
  for (const Case& c : cases) {
    LoggingHandler handler;
    handler.preProcess = c.preProcess;
    handler.preProcessIfExist = c.preProcessIfExist;
    handler.match = "#9..";
    NumberedBrowser browser;
    EXPECT_EQ(browser.FindFirst(&handler), nullptr) << c.name;
    EXPECT_EQ(handler.log, c.log) << c.name;
    EXPECT_EQ(liveRecords, 0) << c.name;
  }
}

TEST_F(FCBrowserBaseDataTest, NumberedBrowsersStartWhereTheCallerSays) {
  PutItems({0, 1, 4, 9});
  NumberedBrowser browser;
  // LoadAnElement returns an object owned by the caller, or null when the item is missing or the
  // object is of the wrong family.
  std::unique_ptr<__FCNoInciOther> four(browser.LoadAnElement(4));
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(NameOf(four.get()), "#4..");
  four.reset();
  EXPECT_EQ(browser.LoadAnElement(3), nullptr);
  EXPECT_EQ(liveRecords, 0) << "nothing left allocated";
  MisfitBrowser misfit;
  EXPECT_EQ(misfit.LoadAnElement(4), nullptr);
  EXPECT_EQ(misfit.GetCount(), 0);
  EXPECT_EQ(liveRecords, 0) << "the misfit object is not kept";

  LoggingHandler handler;
  // ToEndFrom walks from the given item to the end with Iterate only; starting at missing item 3
  // makes no calls and returns 0.
  EXPECT_EQ(browser.ToEndFrom(4, &handler), 2);
  EXPECT_EQ(handler.log, (Log{"Iterate #4..", "Iterate #9.."})) << "no Pre or Post calls";
  handler.log.clear();
  handler.stopAt = "#1..";
  EXPECT_EQ(browser.ToEndFrom(0, &handler), 1);
  EXPECT_EQ(handler.log, (Log{"Iterate #0..", "Iterate #1.."}));
  handler.log.clear();
  EXPECT_EQ(browser.ToEndFrom(3, &handler), 0);
  EXPECT_TRUE(handler.log.empty());

  // GetCount here reaches 4, covering item 0 and every record after it.
  EXPECT_EQ(browser.GetCount(), 4) << "item 0 and every record after it";
}

TEST_F(FCBrowserBaseDataTest, GetCountStartsAtItemZero) {
  PutItems({1, 4, 9});
  NumberedBrowser browser;
  // With no item 0 the count is 0, even though items 1, 4 and 9 exist.
  EXPECT_EQ(browser.GetCount(), 0);
  PutItems({0});
  EXPECT_EQ(browser.GetCount(), 4);
}

TEST_F(FCBrowserBaseDataTest, AnyFamilyIsWalkedFromItsFirstRecord) {
  // The global browser walks every stored record from item 0 on.
  PutItems({0, 3});  // globals start at number 0
  LoggingHandler handler;
  GlobalBrowser browser;
  EXPECT_EQ(browser.ForEach(&handler), 2);
  EXPECT_EQ(handler.log, (Log{"PreProcess", "PreProcessIfExist", "Iterate #0..", "Iterate #3..",
                              "PostProcessIfExist", "PostProcess"}));
}

// Each browser reports its own base class name.
TEST_F(FCBrowserBaseDataTest, ClassNames) {
  GlobalBrowser data;
  NumberedBrowser numbered;
  EXPECT_STREQ(data.ClassName(), "__FCBrowserBaseData");
  EXPECT_STREQ(numbered.ClassName(), "__FCBrowserNoInciOther");
}

}  // namespace

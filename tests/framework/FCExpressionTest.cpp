/*
 * Tests expression records and their helpers against a record store filled by hand. FCExpression
 * loads by measure and incident, decodes its position from two 16-bit halves, decides visibility
 * on a staff through staff lists of the kind its mode picks, and creates its text definition.
 * FCExpressions collects a cell's visible expressions, FCTextExpressionDef sizes its block from
 * the host and follows definition to text block to text, and FCMidiExpression walks a cell's
 * incidents. The fixture's Put helpers write raw record bytes under the keys these classes load
 * from, and tests count the session's logged record calls between two points to see which loads a
 * method makes. The last tests walk regions with both expression browsers.
 */
#include "framework/score/FCExpression.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/browsers/FCBrowserExpressions.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCMidiExpression.h"
#include "framework/text/FCString.h"
#include "host/document/RecordStore.h"
#include "interface/RecordTags.h"
#include "support/HostFixture.h"

namespace {

using host::CellDetailKey;
using host::HostFn;
using host::NumberedKey;
using host::RecordKey;
using quavix::kInterfaceVersion;
using Mode = FCStaffListElement::STAFFLIST_MODES;
using namespace std::string_literals;
namespace tag = quavix::tag;

// The record's raw bytes, in the form the store keeps them.
template <typename Record>
std::string Bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Copies a loaded record's key out so it can be compared with NumberedKey or CellDetailKey.
RecordKey KeyOf(const __FCBaseData& record) {
  RecordKey key;
  std::memcpy(key.data(), record._GetKey(), key.size());
  return key;
}

// CreateTextString hands over a new FCString; this takes it, reads the text and frees it.
std::string Text(FCString* string) {
  const std::unique_ptr<FCString> owned(string);
  return owned->GetCString();
}

// Fields of an expression record with defaults, so a test names only the ones that matter through
// designated initializers.
struct Expression {
  short staff = 1;
  std::int32_t position = 0;
  std::uint16_t definition = 0;
  std::uint16_t staffList = 0;
  std::uint16_t flags = 0;
};

// Hands the handler's elements over as "measure/staff@position"; Iterate is
// false for the nth call.
template <typename Element>
struct Recorder : FCIteratorHandler {
  int falseAt = 0;
  std::vector<std::string> seen;
  std::vector<const __FCBase*> objects;
  // Counts Match calls so a test can check that FindFirst never asked the handler.
  int matches = 0;
  bool Iterate(__FCBase* object) override {
    auto* element = static_cast<Element*>(object);
    seen.push_back(Describe(*element));
    objects.push_back(object);
    return static_cast<int>(seen.size()) != falseAt;
  }
  bool Match(__FCBase*) override {
    ++matches;
    return true;
  }
  // Measure, the element's own staff and position, e.g. "1/2@1024".
  static std::string Describe(const FCExpression& e) {
    return std::to_string(e.GetMeasure()) + "/" + std::to_string(e.GetStaff()) + "@" +
           std::to_string(e.GetMeasurePos());
  }
  static std::string Describe(const FCMidiExpression& e) {
    return std::to_string(e.GetMeasure()) + "/" + std::to_string(e.GetStaff()) + "@" +
           std::to_string(e.GetMeasurePos());
  }
};

class FCExpressionTest : public qxtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    session().Open(host::Document());
  }
  host::RecordStore& store() { return document().Records(); }
  std::size_t HostCalls() { return session().RecordCalls().size(); }
  const host::Session::RecordCall& LastCall() { return session().RecordCalls().back(); }

  void PutExpression(std::uint16_t measure, std::int16_t incident, const Expression& e) {
    EDTExpression record{};
    record.staff = e.staff;
    record.textExpressionDef = e.definition;
    record.staffList = e.staffList;
    record.flags = e.flags;
    // The position is split as unsigned so its bits survive: 70000 (0x11170) is stored as low
    // 0x1170 and high 0x0001.
    const auto position = static_cast<std::uint32_t>(e.position);
    record.positionLow = static_cast<std::int16_t>(position & 0xFFFFu);
    record.positionHigh = static_cast<std::int16_t>(position >> 16);
    store().Put(tag::kExpression, NumberedKey(measure, incident), Bytes(record));
  }
  // A staff list of one kind: its staves at incidents 0, 1, 2, ...
  void PutStaffList(std::uint32_t kind, std::uint16_t list, const std::vector<short>& staves) {
    // Incident i of the list holds staves[i], so these lists have no gaps.
    for (std::size_t i = 0; i < staves.size(); ++i) {
      const EDTStaffListElement element{staves[i]};
      store().Put(kind, NumberedKey(list, static_cast<std::int16_t>(i)), Bytes(element));
    }
  }
  // Definition -> text block -> raw text, each under its own number.
  void PutTextChain(std::uint16_t definition, std::uint16_t block, short raw, const std::string& text) {
    EDTTextExpressionDef def{};
    def.textBlock = block;
    store().Put(tag::kTextExpressionDef, NumberedKey(definition), Bytes(def));
    EDTTextBlock2004 textBlock{};
    textBlock.rawTextNumber = raw;
    store().Put(tag::kTextBlock, NumberedKey(block), Bytes(textBlock));
    // The text is stored with its terminating NUL under the raw-text number, in the
    // kExpressionText kind.
    store().Put(tag::kExpressionText, NumberedKey(static_cast<std::uint16_t>(raw)), text + '\0');
  }
  void PutMidi(std::uint16_t staff, std::uint16_t measure, std::uint16_t incident, std::int32_t position) {
    EDTMidiExpression record{};
    record.position = position;
    record.kind = quavix::midiexpressionkind::kDynamics;
    // The value grows with the incident, so the records of one cell differ.
    record.value = 8000 + incident;
    // Keyed by staff, measure and incident, while FCCell takes measure first, then staff.
    store().Put(tag::kMidiExpression, CellDetailKey(staff, measure, incident), Bytes(record));
  }
};

// --- FCExpression --------------------------------------------------------------

TEST_F(FCExpressionTest, AnExpressionLoadsByMeasureAndIncidentAndClonesAllItsBytes) {
  EDTExpression record{};
  record.textExpressionDef = 12;
  record.staff = -3;
  record.staffList = 40000;
  record.reserved4[1] = 0x5A;  // bytes this Part does not name travel with the record
  record.reserved18[5] = 0xA5;
  store().Put(tag::kExpression, NumberedKey(7, 2), Bytes(record));

  FCExpression expression(kInterfaceVersion);
  EXPECT_EQ(expression.Tag(), 0x534F4459u);
  EXPECT_EQ(expression.DataSize(), 24);
  EXPECT_FALSE(expression.LoadFirst()) << "reached by measure and incident only";
  // Refusing LoadFirst costs no host call.
  EXPECT_EQ(HostCalls(), 0u);
  ASSERT_TRUE(expression.Load(7, 2));
  // The load asks for exactly the fixed 24 bytes.
  EXPECT_EQ(LastCall().size, 24);
  EXPECT_EQ(expression.GetMeasure(), 7);
  EXPECT_EQ(expression.GetIncident(), 2);
  EXPECT_EQ(expression.GetStaff(), -3);
  // The staff list number reads back as 40000, so it is kept unsigned.
  EXPECT_EQ(expression.GetStaffList(), 40000);
  EXPECT_EQ(expression.GetTextExpressionDefNumber(), 12);
  // Flags are 0, so bit 0x2000 is clear and the expression counts as a text expression.
  EXPECT_TRUE(expression.IsTextExpression());

  std::unique_ptr<__FCBaseData> clone(expression.CreateClone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->ClassName(), "FCExpression");
  EXPECT_EQ(KeyOf(*clone), NumberedKey(7, 2));
  EXPECT_EQ(clone->GetLoadedSize(), 24);
  // The clone has its own buffer holding the same key, size and every byte, the reserved ones
  // included.
  EXPECT_NE(clone->_GetDataPtr(), expression._GetDataPtr());
  EXPECT_EQ(std::memcmp(clone->_GetDataPtr(), &record, sizeof record), 0);
}

TEST_F(FCExpressionTest, ThePositionIsTheHighHalfTimes65536PlusTheSignExtendedLowHalf) {
  struct Case {
    std::uint16_t low, high;
    std::int32_t position;
  };
  const Case cases[] = {
      {0xFFFF, 0x0001, 65535},  // the low half counts -1
      {0x0200, 0x0000, 512},
      {0x8000, 0x0000, -32768},
      {0x0000, 0xFFFF, -65536},
      {0xFFFF, 0x0000, -1},
      {0xFFFF, 0xFFFF, -65537},
      {0x7FFF, 0x7FFF, 0x7FFF7FFF},
      // The sum wraps in 32 bits (0x80000000 - 0x8000), as the host's does;
      // a signed sum would overflow.
      {0x8000, 0x8000, 0x7FFF8000},
  };
  // For {0x0200, 0x0000}: 0 times 65536 plus 512 is 512; for {0x0000, 0xFFFF}: the high half -1
  // times 65536 plus 0 is -65536.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "low " << c.low << " high " << c.high);
    EDTExpression record{};
    // memcpy puts the raw bit patterns into the signed fields, so 0xFFFF arrives as -1 without a
    // narrowing conversion.
    std::memcpy(&record.positionLow, &c.low, 2);
    std::memcpy(&record.positionHigh, &c.high, 2);
    // The same key is rewritten in each case and loaded by a new object.
    store().Put(tag::kExpression, NumberedKey(1, 0), Bytes(record));
    FCExpression expression(kInterfaceVersion);
    ASSERT_TRUE(expression.Load(1, 0));
    EXPECT_EQ(expression.GetMeasurePos(), c.position);
  }
  EXPECT_EQ(FCExpression(kInterfaceVersion).GetMeasurePos(), 0) << "never loaded";
}

TEST_F(FCExpressionTest, AnExpressionIsVisibleOnItsOwnStaffAndOnTheStavesOfItsModesList) {
  PutStaffList(tag::kStaffList1, 6, {3, 5});
  PutStaffList(tag::kStaffList2, 6, {7});
  PutStaffList(tag::kStaffList3, 6, {8});
  PutStaffList(tag::kStaffList4, 6, {9});
  PutStaffList(tag::kStaffList1, 9, {4});
  // List 8 has a gap: the walk ends at the first missing incident.
  store().Put(tag::kStaffList1, NumberedKey(8, 0), Bytes(EDTStaffListElement{11}));
  store().Put(tag::kStaffList1, NumberedKey(8, 2), Bytes(EDTStaffListElement{12}));
  struct Case {
    std::uint16_t staffList;
    int mode;
    short staff;
    bool visible;
  };
  const Case cases[] = {
      {0, 0, 3, true},  {0, 1, 3, true},  {0, 7, 3, true},   {6, 0, 3, true},   // the own staff, whatever
      {6, 2, 3, true},                                                          // the mode or list
      {0, 0, 4, false}, {0, 1, 4, false}, {0, 4, 4, false},  {0, 7, 4, false},  // no list: none consulted
      {6, 1, 5, true},  {6, 0, 5, false}, {6, 1, 6, false},                     // list 6 of kind 1: 3, 5
      {6, 2, 7, true},  {6, 2, 5, false}, {6, 3, 8, true},    // each mode its own kind, whose
      {6, 4, 9, true},  {6, 4, 8, false},                     // lists 6 hold 7, 8 and 9
      {6, 7, 5, true},  {6, 7, 7, false}, {6, -1, 5, true},   // other modes: kind 1
      {9, 1, 5, false}, {8, 1, 11, true}, {8, 1, 12, false},  // 12 lies past a gap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "list " << c.staffList << " mode " << c.mode << " staff " << c.staff);
    // Each case rewrites the expression at (1, 0) on staff 3 with the case's list number; the
    // staff lists stay the same.
    PutExpression(1, 0, {.staff = 3, .staffList = c.staffList});
    FCExpression expression(kInterfaceVersion);
    ASSERT_TRUE(expression.Load(1, 0));
    // Mode 0 consults no list, and modes 7 and -1 behave like mode 1 here.
    EXPECT_EQ(expression.IsVisibleOnStaff(c.staff, static_cast<Mode>(c.mode)), c.visible);
  }
}

TEST_F(FCExpressionTest, VisibilityConsultsTheListOfTheModesKindOnlyWhenItMust) {
  PutStaffList(tag::kStaffList3, 6, {3, 5});
  PutExpression(1, 0, {.staff = 3, .staffList = 6});
  FCExpression expression(kInterfaceVersion);
  ASSERT_TRUE(expression.Load(1, 0));
  std::size_t before = HostCalls();
  // Staff 3 is the expression's own staff and is answered without a load.
  EXPECT_TRUE(expression.IsVisibleOnStaff(3, FCStaffListElement::STAFFLISTMODE_3));
  // Mode 0 never loads a list, so staff 5 is not found although list 6 of kind 3 holds it.
  EXPECT_FALSE(expression.IsVisibleOnStaff(5, FCStaffListElement::STAFFLISTMODE_0));
  EXPECT_EQ(HostCalls(), before) << "own staff or mode 0: no list is loaded";

  // Staff 5 makes the kind-3 list load: incidents 0 and 1 load and the call for 2 is refused, so
  // the whole list is read up to its gap before the answer, though 5 sits at incident 1.
  EXPECT_TRUE(expression.IsVisibleOnStaff(5, FCStaffListElement::STAFFLISTMODE_3));
  const std::vector<RecordKey> keys = {NumberedKey(6, 0), NumberedKey(6, 1), NumberedKey(6, 2)};
  ASSERT_EQ(HostCalls() - before, keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& call = session().RecordCalls()[before + i];
    EXPECT_EQ(call.tag, tag::kStaffList3);
    EXPECT_EQ(call.key, keys[i]);
    // Each list load carries the interface version.
    EXPECT_EQ(call.version, kInterfaceVersion);
  }
}

// --- FCStaffListElement(s) -------------------------------------------------------

TEST_F(FCExpressionTest, StaffListElementsTakeTheirKindFromTheCustomTag) {
  struct Case {
    int mode;
    std::uint32_t tag;
  };
  // Modes 1 to 4 map to the four list kinds; 0, 5 and 7 map to no tag.
  const Case cases[] = {
      {0, 0},
      {1, tag::kStaffList1},
      {2, tag::kStaffList2},
      {3, tag::kStaffList3},
      {4, tag::kStaffList4},
      {5, 0},
      {7, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FCStaffListElement::TagForMode(static_cast<Mode>(c.mode)), c.tag) << c.mode;
  EXPECT_EQ(tag::kStaffList1, 0x6F744443u);
  EXPECT_EQ(tag::kStaffList2, 0x6F746463u);
  EXPECT_EQ(tag::kStaffList3, 0x6F74494Fu);
  EXPECT_EQ(tag::kStaffList4, 0x6F74696Fu);

  PutStaffList(tag::kStaffList1, 2, {1, 2});
  PutStaffList(tag::kStaffList4, 2, {-4, 14, 24});
  FCStaffListElements list;
  // Without a custom tag the list loads kind 1, where list 2 holds staves 1 and 2.
  list.LoadAllForItem(2, kInterfaceVersion);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItemAt(1)->GetStaff(), 2);
  EXPECT_EQ(list.GetItemAt(1)->Tag(), tag::kStaffList1);

  // The custom tag switches the same item to kind 4, where list 2 holds -4, 14 and 24.
  list.SetElementCustomTag(tag::kStaffList4);
  list.LoadAllForItem(2, kInterfaceVersion);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItemAt(0)->GetStaff(), -4);
  EXPECT_EQ(list.GetItemAt(2)->GetStaff(), 24);
  EXPECT_EQ(list.GetItemAt(2)->GetStaffList(), 2);
  EXPECT_EQ(list.GetItemAt(2)->Tag(), tag::kStaffList4) << "the clone keeps the kind";
  // Each element is a 2-byte record holding one staff number.
  EXPECT_EQ(list.GetItemAt(2)->GetLoadedSize(), 2);
  EXPECT_EQ(list.GetItemAt(2)->DataSize(), 2);
}

// --- FCExpressions ---------------------------------------------------------------

TEST_F(FCExpressionTest, LoadAllInCellKeepsTheMeasuresVisibleExpressionsInIncidentOrder) {
  PutStaffList(tag::kStaffList1, 4, {3});
  PutExpression(4, 0, {.staff = 2, .position = 10});
  PutExpression(4, 1, {.staff = 3, .position = 20});
  PutExpression(4, 2, {.staff = 2, .position = 30, .staffList = 4});
  PutExpression(4, 3, {.staff = 5, .position = 40});
  PutExpression(4, 5, {.staff = 3, .position = 50});  // past the gap: never reached
  PutExpression(5, 0, {.staff = 3, .position = 60});
  struct Case {
    int measure, staff, mode;
    std::vector<std::int32_t> positions;
  };
  // Measure 4 holds incidents 0 to 3, plus one past the gap at 4. In mode 1, staff 3 sees its own
  // expression at 20 and, through kind-1 list 4, the staff-2 expression at 30.
  const Case cases[] = {
      {4, 3, 0, {20}},
      {4, 3, 1, {20, 30}},
      {4, 3, 2, {20}},  // list 4 exists only in kind 1
      {4, 2, 0, {10, 30}},
      {4, 7, 1, {}},
      {5, 3, 0, {60}},
      {6, 3, 0, {}},
      {4 + 0x10000, 3 + 0x10000, 0, {20}},  // the cell's numbers are taken as 16 bits
  };
  FCExpressions expressions;
  // One collection is reused; each LoadAllInCell replaces what the previous call kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "measure " << c.measure << " staff " << c.staff << " mode " << c.mode);
    // FCCell takes measure, then staff.
    FCCell cell(c.measure, c.staff);
    expressions.LoadAllInCell(&cell, static_cast<Mode>(c.mode), kInterfaceVersion);
    std::vector<std::int32_t> positions;
    for (int i = 0; i < expressions.GetCount(); ++i)
      positions.push_back(expressions.GetItemAt(i)->GetMeasurePos());
    // Positions stand for the expressions, in incident order.
    EXPECT_EQ(positions, c.positions);
  }
  // The elements are clones keyed by measure and incident.
  FCCell cell(4, 3);
  // Version 0x0E000000 reaches each clone, and the second clone carries key (4, 2).
  expressions.LoadAllInCell(&cell, FCStaffListElement::STAFFLISTMODE_1, 0x0E000000);
  ASSERT_EQ(expressions.GetCount(), 2);
  EXPECT_EQ(KeyOf(*expressions.GetItemAt(1)), NumberedKey(4, 2));
  EXPECT_EQ(expressions.GetItemAt(1)->GetVersion(), 0x0E000000u);

  expressions.LoadAllInCell(nullptr, FCStaffListElement::STAFFLISTMODE_1, kInterfaceVersion);
  EXPECT_EQ(expressions.GetCount(), 0) << "no cell, no expressions";
}

// --- FCTextExpressionDef -----------------------------------------------------------

TEST_F(FCExpressionTest, OnlyATextExpressionCreatesItsDefinition) {
  // Definition 3 leads to block 20 and raw text 9, which reads "dolce"; definition 4 is never
  // written.
  PutTextChain(3, 20, 9, "dolce");
  struct Case {
    std::uint16_t flags;
    std::uint16_t definition;
    bool created;
    std::int32_t loadedSize;
  };
  const Case cases[] = {
      {0x0000, 3, true, 16}, {0x2000, 3, false, 0}, {0xDFFF, 3, true, 16},  // only bit 0x2000 counts
      {0xFFFF, 3, false, 0}, {0x0000, 4, true, 0},  // no such definition: returned unloaded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " definition " << c.definition);
    PutExpression(1, 0, {.definition = c.definition, .flags = c.flags});
    FCExpression expression(kInterfaceVersion);
    ASSERT_TRUE(expression.Load(1, 0));
    const std::size_t before = HostCalls();
    // The caller owns the returned definition, or gets null when bit 0x2000 is set.
    std::unique_ptr<FCTextExpressionDef> definition(expression.CreateTextExpressionDef());
    EXPECT_EQ(expression.IsTextExpression(), c.created);
    ASSERT_EQ(definition != nullptr, c.created);
    if (!c.created) {
      EXPECT_EQ(HostCalls(), before) << "nothing is loaded";
      continue;
    }
    EXPECT_EQ(definition->GetVersion(), kInterfaceVersion);
    EXPECT_EQ(definition->GetItemNo(), c.definition);
    // A missing definition still comes back, with loaded size 0 and empty text.
    EXPECT_EQ(definition->GetLoadedSize(), c.loadedSize);
    EXPECT_EQ(Text(definition->CreateTextString()), c.loadedSize > 0 ? "dolce" : "");
  }
}

TEST_F(FCExpressionTest, TheTextComesThroughTheTextBlockAndTheRawTextOfKindTxxp) {
  PutTextChain(1, 5, 9, "pp subito");
  store().Put(tag::kRawText, NumberedKey(9), "the block's own kind\0"s);  // txbl: not read
  store().Put(tag::kRawText, NumberedKey(0), "txbl zero\0"s);
  store().Put(tag::kExpressionText, NumberedKey(0), "txxp zero\0"s);
  // Definition 2 names a missing block, 3 a block whose raw text is missing.
  store().Put(tag::kTextExpressionDef, NumberedKey(2), Bytes(EDTTextExpressionDef{6, 0, {}}));
  EDTTextBlock2004 orphan{};
  orphan.rawTextNumber = 77;
  store().Put(tag::kTextBlock, NumberedKey(7), Bytes(orphan));
  store().Put(tag::kTextExpressionDef, NumberedKey(3), Bytes(EDTTextExpressionDef{7, 0, {}}));
  // Definitions shorter than their first field, and one of no bytes: the
  // host reports their sizes; nothing past them is read.
  store().Put(tag::kTextExpressionDef, NumberedKey(4), "\x05"s);
  store().Put(tag::kTextExpressionDef, NumberedKey(5), ""s);
  // A long definition whose block number is all the text needs.
  store().Put(tag::kTextExpressionDef, NumberedKey(6), "\x05\x00"s + std::string(98, 'x'));
  struct Case {
    std::uint16_t definition;
    bool loads;
    std::int32_t size;
    const char* text;
  };
  // Definitions 2 and 3 load in full (16 bytes) but their chains break, so their text is empty; 8
  // does not exist and Load returns false.
  const Case cases[] = {
      {1, true, 16, "pp subito"}, {2, true, 16, ""},           {3, true, 16, ""}, {4, true, 1, ""},
      {5, true, 0, ""},           {6, true, 100, "pp subito"}, {8, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    FCTextExpressionDef definition(kInterfaceVersion);
    EXPECT_EQ(definition.Load(c.definition), c.loads);
    EXPECT_EQ(definition.GetLoadedSize(), c.size);
    const std::size_t before = HostCalls();
    EXPECT_EQ(Text(definition.CreateTextString()), c.text);
    // Under 2 bytes the block number field is incomplete, so it reads 0 and no block is requested.
    if (c.size < 2) {
      EXPECT_EQ(HostCalls(), before) << "a definition without its block number loads no block";
      EXPECT_EQ(definition.GetTextBlockNumber(), 0);
    }
  }
  FCTextExpressionDef never(kInterfaceVersion);
  const std::size_t before = HostCalls();
  EXPECT_EQ(Text(never.CreateTextString()), "") << "no data buffer to read";
  EXPECT_EQ(HostCalls(), before);
}

TEST_F(FCExpressionTest, TheDefinitionsSizeIsTheHostsAndEachLoadGetsItsOwnBlock) {
  store().Put(tag::kTextExpressionDef, NumberedKey(1), std::string(16, 'a'));
  store().Put(tag::kTextExpressionDef, NumberedKey(2), std::string(40, 'b'));
  FCTextExpressionDef definition(kInterfaceVersion);
  EXPECT_EQ(definition.Tag(), 0x534F4454u);
  // The size is not fixed: DataSize asks the host about the record under the current key.
  EXPECT_TRUE(definition.IsDynamicSize());
  EXPECT_EQ(definition.DataSize(), 0) << "no record under key 0";
  EXPECT_EQ(LastCall().size, 0);
  ASSERT_TRUE(definition.LoadFirst());
  EXPECT_EQ(definition.DataSize(), 16);
  EXPECT_EQ(definition.GetLoadedSize(), 16);
  // Two size queries with no buffer (the block's, then the load's), then the load.
  const auto& calls = session().RecordCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].size, 0);
  EXPECT_EQ(calls[2].size, 0);
  EXPECT_EQ(calls[3].size, 16);
  EXPECT_EQ(calls[3].key, NumberedKey(1));

  // Loading a 40-byte record after a 16-byte one gets a block of 40.
  ASSERT_TRUE(definition.Load(2));
  EXPECT_EQ(definition.GetLoadedSize(), 40);
  EXPECT_EQ(std::string(static_cast<const char*>(definition._GetDataPtr()), 40), std::string(40, 'b'));
  ASSERT_TRUE(definition.Load(1)) << "a smaller record after a larger one";
  EXPECT_EQ(std::string(static_cast<const char*>(definition._GetDataPtr()), 16), std::string(16, 'a'));
  // LoadNext from item 1 reaches item 2 and its 40 bytes.
  ASSERT_TRUE(definition.LoadNext());
  EXPECT_EQ(definition.GetItemNo(), 2);
  EXPECT_EQ(definition.GetLoadedSize(), 40);
  EXPECT_FALSE(definition.LoadNext());
  EXPECT_EQ(definition.GetLoadedSize(), 40) << "a refused step keeps the record";
  EXPECT_FALSE(definition.Load(3));
  // A missing record leaves the definition empty.
  EXPECT_EQ(definition.GetLoadedSize(), 0);
  // The sanitizer build sees any block that is leaked or freed twice.
}

// The block is made by one size query and the load asks again: when the
// first is refused and the second answered, the load still offers no more
// than the empty block holds (the sanitizer build sees a write past it).
TEST_F(FCExpressionTest, ADefinitionsLoadOffersNoMoreThanItsBlockWhenTheSizeQueriesDisagree) {
  store().Put(tag::kTextExpressionDef, NumberedKey(1), std::string(16, 'a'));
  FCTextExpressionDef definition(kInterfaceVersion);
  // The first LoadEData call of the next load is refused.
  exports().FailNthCall(HostFn::LoadEData, 1);
  const std::size_t first = session().RecordCalls().size();
  definition.Load(1);
  const auto& calls = session().RecordCalls();
  ASSERT_GT(calls.size(), first);
  // No call of that load offers more than 0 bytes, the size of the block made from the refused
  // answer.
  for (std::size_t i = first; i < calls.size(); ++i) EXPECT_EQ(calls[i].size, 0) << "call " << i - first;
  EXPECT_EQ(definition.GetLoadedSize(), 0);
  // With nothing loaded, Save sends nothing and returns false.
  EXPECT_FALSE(definition.Save());
  // The block number reads 0 from the empty definition.
  EXPECT_EQ(definition.GetTextBlockNumber(), 0);

  ASSERT_TRUE(definition.Load(1)) << "the next load, with both answers, gets the record";
  EXPECT_EQ(definition.GetLoadedSize(), 16);
}

TEST_F(FCExpressionTest, ClonesOfADefinitionOwnTheirBlocksAndEachIsFreedOnce) {
  // Item 1 starts with bytes 5 and 0, which read as text block 5.
  store().Put(tag::kTextExpressionDef, NumberedKey(1), "\x05\x00"s + std::string(14, 'a'));
  store().Put(tag::kTextExpressionDef, NumberedKey(2), std::string(30, 'b'));
  FCTextExpressionDef source(kInterfaceVersion);
  ASSERT_TRUE(source.Load(1));
  std::unique_ptr<__FCBaseData> clone(source.CreateClone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->ClassName(), "FCTextExpressionDef");
  EXPECT_EQ(clone->GetLoadedSize(), 16);
  EXPECT_NE(clone->_GetDataPtr(), source._GetDataPtr());
  EXPECT_EQ(std::memcmp(clone->_GetDataPtr(), source._GetDataPtr(), 16), 0);
  // The clone reads block number 5 from its own copy of the bytes.
  EXPECT_EQ(static_cast<FCTextExpressionDef*>(clone.get())->GetTextBlockNumber(), 5);

  // Cloning into a loaded object replaces its block; reloading the clone
  // replaces the copy.
  FCTextExpressionDef loaded(kInterfaceVersion);
  ASSERT_TRUE(loaded.Load(2));
  // CloneFrom brings in the source's 16 bytes and its key, item 1, in place of the 30-byte record.
  loaded.CloneFrom(&source);
  EXPECT_EQ(loaded.GetLoadedSize(), 16);
  EXPECT_EQ(loaded.GetItemNo(), 1);
  // The clone keeps item 1's key, so LoadNext reaches item 2 and refills it with 30 bytes.
  ASSERT_TRUE(clone->LoadNext());
  EXPECT_EQ(clone->GetLoadedSize(), 30);

  // A clone of a never-loaded definition has no block; one released by hand
  // is not released again by its destructor.
  FCTextExpressionDef empty(kInterfaceVersion);
  std::unique_ptr<__FCBaseData> emptyClone(empty.CreateClone());
  EXPECT_EQ(emptyClone->_GetDataPtr(), nullptr);
  EXPECT_EQ(emptyClone->GetLoadedSize(), 0);
  // Deallocate drops the block and the loaded size; Save then refuses.
  source.Deallocate();
  EXPECT_EQ(source._GetDataPtr(), nullptr);
  EXPECT_EQ(source.GetLoadedSize(), 0);
  EXPECT_FALSE(source.Save());
  source.ClearData();
}

// Save would send the host's size for the key: SaveAs to a longer record
// reads past the block, SaveNew (key 0xFFFF, no record) creates an empty one.
TEST_F(FCExpressionTest, SavesSendTheBytesTheDefinitionHolds) {
  const std::string first = "\x05\x00"s + std::string(14, 'a');
  store().Put(tag::kTextExpressionDef, NumberedKey(1), first);
  store().Put(tag::kTextExpressionDef, NumberedKey(2), std::string(40, 'b'));
  FCTextExpressionDef definition(kInterfaceVersion);
  ASSERT_TRUE(definition.Load(1));
  // Byte 2 is changed in place in the loaded block.
  static_cast<char*>(definition._GetDataPtr())[2] = 'Z';
  const std::string changed = "\x05\x00Z"s + std::string(13, 'a');
  ASSERT_TRUE(definition.Save());
  EXPECT_EQ(*store().Find(tag::kTextExpressionDef, NumberedKey(1)), changed);
  // SaveAs writes the 16 bytes held, so the 40-byte record 2 becomes the changed 16-byte copy.
  ASSERT_TRUE(definition.SaveAs(2));
  EXPECT_EQ(LastCall().size, 16);
  EXPECT_EQ(*store().Find(tag::kTextExpressionDef, NumberedKey(2)), changed);
  // SaveNew asks the host to create the record under key 0xFFFF and adopts the number the host
  // returns, here 3.
  ASSERT_TRUE(definition.SaveNew());
  EXPECT_EQ(LastCall().function, "CreateEData");
  EXPECT_EQ(LastCall().key, NumberedKey(0xFFFF));
  EXPECT_EQ(definition.GetItemNo(), 3) << "the number the host assigned";
  EXPECT_EQ(*store().Find(tag::kTextExpressionDef, NumberedKey(3)), changed);

  // After a refused load nothing is held, so neither save reaches the host.
  EXPECT_FALSE(definition.Load(9));
  const std::size_t before = HostCalls();
  EXPECT_FALSE(definition.Save());
  EXPECT_FALSE(definition.SaveNew());
  EXPECT_EQ(HostCalls(), before) << "nothing loaded, nothing sent";
}

// --- FCMidiExpression ----------------------------------------------------------------

TEST_F(FCExpressionTest, AMidiExpressionWalksItsCellsIncidentsUpToTheFirstGap) {
  PutMidi(3, 5, 0, 100);
  PutMidi(3, 5, 1, -7);
  PutMidi(3, 5, 3, 300);  // past the gap
  PutMidi(3, 6, 0, 999);
  PutMidi(4, 5, 0, 888);
  FCMidiExpression midi(kInterfaceVersion);
  EXPECT_EQ(midi.Tag(), 0x64744D45u);
  // A fixed 10-byte record, zeroed as soon as its block is made.
  EXPECT_EQ(midi.DataSize(), 10);
  EXPECT_EQ(midi.GetMeasurePos(), 0);
  const std::string zeroes(10, '\0');
  EXPECT_EQ(std::string(static_cast<const char*>(midi.Allocate()), 10), zeroes) << "zeroed when created";
  EXPECT_FALSE(midi.LoadFirst()) << "no cell bound";
  EXPECT_EQ(HostCalls(), 0u);

  FCCell cell(5, 3);
  // FCCell(5, 3) is measure 5, staff 3; the keys put staff first, so loads read CellDetailKey(3,
  // 5, n).
  midi.SetCell(&cell);
  std::vector<std::int32_t> positions;
  // LoadFirst, then LoadNext until a refusal: incidents 0 and 1 load, the missing 2 ends the walk,
  // and the record at 3 with position 300 is never reached.
  for (bool loaded = midi.LoadFirst(); loaded; loaded = midi.LoadNext())
    positions.push_back(midi.GetMeasurePos());
  EXPECT_EQ(positions, (std::vector<std::int32_t>{100, -7}));
  // The object keeps the key of its last successful load.
  EXPECT_EQ(KeyOf(midi), CellDetailKey(3, 5, 1));
  EXPECT_EQ(session().RecordCalls().front().key, CellDetailKey(3, 5, 0));

  std::unique_ptr<__FCBaseData> clone(midi.CreateClone());
  EXPECT_STREQ(clone->ClassName(), "FCMidiExpression");
  EXPECT_EQ(static_cast<FCMidiExpression*>(clone.get())->GetMeasurePos(), -7);
  EXPECT_EQ(std::memcmp(clone->_GetDataPtr(), midi._GetDataPtr(), 10), 0);
  // The clone copies the bytes but not the cell, so it cannot load.
  EXPECT_EQ(static_cast<FCMidiExpression*>(clone.get())->GetCell(), nullptr);
  EXPECT_FALSE(clone->LoadFirst()) << "a clone is bound to no cell";
}

// --- Browsers ----------------------------------------------------------------------

class FCBrowserExpressionsTest : public FCExpressionTest {
 protected:
  // Calls HostTest::SetUp directly to open a three-staff, three-measure document in place of the
  // empty one FCExpressionTest opens.
  void SetUp() override {
    HostTest::SetUp();
    Open(host::DocumentBuilder().Staves({1, 2, 3}).Measures(3));
  }
};

TEST_F(FCBrowserExpressionsTest, OffersTheExpressionsOfEachCellsStaffThatLieInTheRegion) {
  PutStaffList(tag::kStaffList1, 1, {2});
  PutExpression(1, 0, {.staff = 1, .position = 256});
  PutExpression(1, 1, {.staff = 1, .position = 512});
  PutExpression(1, 2, {.staff = 1, .position = 768, .staffList = 1});  // its list is not consulted
  PutExpression(1, 3, {.staff = 2, .position = 1024});
  PutExpression(2, 0, {.staff = 2, .position = 0});
  PutExpression(2, 1, {.staff = 3, .position = 0});  // staff 3 lies outside the region
  PutExpression(3, 0, {.staff = 1, .position = 100});
  PutExpression(3, 1, {.staff = 1, .position = 101});
  // Slots 1 and 2 over measures 1 to 3, from position 512 of measure 1 to position 100 of measure
  // 3.
  EREGION r = host::MakeRegion(1, 1, 2, 3, 512, 100);
  FCMusicRegion region(&r);
  FCBrowserExpressions browser;
  Recorder<FCExpression> handler;
  // 6 cells counted: 3 measures times 2 staves.
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 6);
  // 256 lies before the start and 101 after the end; 768 is offered once, in the cell of its own
  // staff, though its list names staff 2.
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"1/1@512", "1/1@768", "1/2@1024", "2/2@0", "3/1@100"}));
  EXPECT_EQ(browser.FindFirst(&handler), nullptr);
  // FindFirst returns null without calling Match.
  EXPECT_EQ(handler.matches, 0);
}

TEST_F(FCBrowserExpressionsTest, AFalseFromTheHandlerStopsTheCellAndTheWalkAtOnce) {
  PutExpression(1, 0, {.staff = 1, .position = 0});
  PutExpression(1, 1, {.staff = 1, .position = 10});
  PutExpression(2, 0, {.staff = 1, .position = 0});
  PutMidi(1, 1, 0, 0);
  PutMidi(1, 1, 1, 10);
  PutMidi(1, 2, 0, 0);
  EREGION r = host::MakeRegion(1, 1, 1, 2);
  FCMusicRegion region(&r);
  // first is measure 1, staff 1, with two expressions and two MIDI records; empty is measure 1,
  // staff 2, with none.
  FCCell first(1, 1), empty(1, 2);

  FCBrowserExpressions expressions;
  Recorder<FCExpression> handler;
  handler.falseAt = 1;
  // The false from the first Iterate ends the cell at once, so the second expression is never
  // offered.
  EXPECT_FALSE(expressions.RegionIterateCellHandler(&first, &handler, &region));
  EXPECT_EQ(handler.seen.size(), 1u);
  EXPECT_TRUE(expressions.RegionIterateCellHandler(&empty, &handler, &region)) << "nothing handed over";
  handler.seen.clear();
  // In the whole walk the first cell's false stops everything, so no cell is counted and measure
  // 2's expression never comes.
  EXPECT_EQ(expressions.ForEachInRegion(&handler, &region), 0);
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"1/1@0"}));

  FCBrowserMidiExpressions midi;
  Recorder<FCMidiExpression> midiHandler;
  midiHandler.falseAt = 1;
  // The MIDI browser stops the same way.
  EXPECT_FALSE(midi.RegionIterateCellHandler(&first, &midiHandler, &region));
  EXPECT_EQ(midiHandler.seen.size(), 1u);
  EXPECT_TRUE(midi.RegionIterateCellHandler(&empty, &midiHandler, &region));
  midiHandler.seen.clear();
  EXPECT_EQ(midi.ForEachInRegion(&midiHandler, &region), 0);
  EXPECT_EQ(midiHandler.seen, (std::vector<std::string>{"1/1@0"}));
  EXPECT_EQ(midi.FindFirst(&midiHandler), nullptr);
  EXPECT_EQ(midiHandler.matches, 0);
}

TEST_F(FCBrowserExpressionsTest, MidiExpressionsComeInOneWorkingObjectUpToTheCellsFirstGap) {
  PutMidi(1, 1, 0, 256);
  PutMidi(1, 1, 1, 512);
  PutMidi(1, 1, 2, 900);
  PutMidi(1, 1, 4, 1000);  // past the gap
  PutMidi(2, 1, 0, 600);
  PutMidi(3, 1, 0, 700);  // outside the region's staves
  PutMidi(2, 2, 0, 50);
  PutMidi(2, 2, 1, 60);  // after the region's end position
  // Slots 1 and 2 over measures 1 and 2, from position 512 of measure 1 to position 50 of measure
  // 2.
  EREGION r = host::MakeRegion(1, 1, 2, 2, 512, 50);
  FCMusicRegion region(&r);
  FCBrowserMidiExpressions browser;
  Recorder<FCMidiExpression> handler;
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 4);
  // 256 comes before the start, and in each cell the walk stops at the cell's first missing
  // incident.
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"1/1@512", "1/1@900", "1/2@600", "2/2@50"}));
  EXPECT_EQ(handler.objects[0], handler.objects[1]) << "one object per cell, reloaded";
}

}  // namespace

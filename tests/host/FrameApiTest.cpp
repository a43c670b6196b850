/*
 * Tests how the host lends a module a copy of one cell's entries and tuplets as an EXTGF2005a
 * frame, and how SaveTGF, FreeTGF, InsertEXENTRY, DeleteEXENTRY and GetTGFDuration act on that
 * copy. The fixture opens Score before each test. LoadCell asks for the filled cell by slot, while
 * Stored reads the same cell from the document by staff ID, so tests can compare the lent copy
 * with what the document holds. The session counts lent frames and gathers violations. A frame
 * must come from a load before it is saved, edited or freed, and any frame still lent is reported
 * when the run ends or another document opens.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "host/api/HostApi.h"
#include "support/SessionFixture.h"

namespace {

using qxtest::EntryNumbers;
using qxtest::kVersion;
using qxtest::SameBytes;
namespace api = host::api;

// Staff IDs 3, 1, 2 in slots 1, 2, 3. The cell of staff 1 (slot 2), measure
// 2, layer index 1 (layer 2 in messages) holds a chord, a rest and a note (entry numbers 1, 2, 3) and
// tuplet records on entries 1 and 2.
EXTUPLET TupletAt(short entryIndex, short incident) {
  EXTUPLET tuplet{};
  tuplet.entryIndex = entryIndex;
  tuplet.incident = incident;
  tuplet.definition.words[0] = 0x00030002u;
  return tuplet;
}

// Positions 0, 256 and 512 put the three entries in order. The tuplet indexes count from 0 in the
// entry array, so they sit on the rest and the last chord, as the insert and delete cases show:
// inserting two entries at the front turns them into 3 and 4.
host::DocumentBuilder Score() {
  return host::DocumentBuilder()
      .Staves({3, 1, 2})
      .Measures(4)
      .Chord(1, 2, 1, 0, qxtest::kOpenChord)
      .Rest(1, 2, 1, 256)
      .Chord(1, 2, 1, 512, {{1, 1}})
      .Tuplet(1, 2, 1, TupletAt(1, 0))
      .Tuplet(1, 2, 1, TupletAt(2, 1));
}

// kStaff is the staff ID found in kSlot, since Staves({3, 1, 2}) puts ID 1 in slot 2. kLayer
// counts from 0, so messages call it layer 2.
constexpr int kStaff = 1, kSlot = 2, kMeasure = 2, kLayer = 1;

// Header fields copied out of the packed record.
std::array<int, 4> Fields(const EXTGF2005a* frame) {
  return {frame->loadParameter, frame->staffSlot, frame->measure, frame->layer};
}

std::vector<int> TupletIndexes(const EXTGF2005a* frame) {
  std::vector<int> indexes;
  // Only the first tupletCount records are read, so bytes past them never count.
  for (int i = 0; i < frame->tupletCount; ++i) indexes.push_back(frame->tuplets[i].entryIndex);
  return indexes;
}

bool AllZero(const EXENTRY& entry) {
  // Every byte is compared with a value-initialized entry, so an inserted record counts as blank
  // only if nothing in it was left set.
  static const EXENTRY kZero{};
  return std::memcmp(&entry, &kZero, sizeof entry) == 0;
}

class FrameApiTest : public qxtest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Open(Score());
  }
  EXTGF2005a* LoadCell(int loadParameter = 0) {
    return api::LoadTGF(static_cast<std::uint32_t>(loadParameter), kSlot, kMeasure, kLayer, 1, kVersion);
  }
  const std::vector<EXENTRY>& Stored() { return document().Entries(kStaff, kMeasure, kLayer); }
};

TEST_F(FrameApiTest, LoadLendsAFreshBlockMirroringTheCell) {
  EXTGF2005a* a = LoadCell();
  EXTGF2005a* b = LoadCell();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Fields(a), (std::array<int, 4>{0, kSlot, kMeasure, kLayer}));  // the slot, not the staff ID
  EXPECT_TRUE(SameBytes(a->entries, a->entryCount, Stored()));
  // The unary plus yields a plain int value, so the check never binds a reference to a field of
  // the packed record.
  ASSERT_EQ(+a->tupletCount, 2);
  EXPECT_EQ(
      std::memcmp(a->tuplets, document().Tuplets(kStaff, kMeasure, kLayer).data(), 2 * sizeof(EXTUPLET)), 0);

  // Each load is its own copy: an unsaved edit shows nowhere else.
  EXPECT_NE(a->entries, b->entries);
  EXPECT_NE(a->tuplets, b->tuplets);
  // Changing a's copy leaves both b's copy and the stored entry at their loaded value of 4.
  a->entries[0].notes[0].displacement = 11;
  EXPECT_EQ(+b->entries[0].notes[0].displacement, 4);
  EXPECT_EQ(+Stored()[0].notes[0].displacement, 4);

  // Both loads stay counted until they are freed. Each free answers 1 and reports nothing.
  EXPECT_EQ(session().LentFrameCount(), 2);
  EXPECT_EQ(api::FreeTGF(a, kVersion), 1);
  EXPECT_EQ(api::FreeTGF(b, kVersion), 1);
  EXPECT_EQ(session().LentFrameCount(), 0);
  EXPECT_TRUE(session().Violations().empty());
}

TEST_F(FrameApiTest, LoadReadsLow16BitsAndTheHeaderLoadsTheSameFrameAgain) {
  // 16-bit arguments in 32-bit slots: only the low half counts.
  EXTGF2005a* first = api::LoadTGF(0x10009u, 0x7FFF0000 | kSlot, 0x10000 | kMeasure,
                                   static_cast<std::int32_t>(0xFFFF0000u) | kLayer, 1, kVersion);
  ASSERT_NE(first, nullptr);
  // Worked through: 0x10009 leaves 9 as the load parameter, 0x7FFF0002 and 0x10002 leave 2, and
  // 0xFFFF0001 leaves 1, which matches the plain cell.
  EXPECT_EQ(Fields(first), (std::array<int, 4>{9, kSlot, kMeasure, kLayer}));

  const std::array<int, 4> f = Fields(first);
  // Feeding the header back in, with 0 as the fifth argument, names the same cell and yields the
  // same records.
  EXTGF2005a* again = api::LoadTGF(static_cast<std::uint32_t>(f[0]), f[1], f[2], f[3], 0, kVersion);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Fields(again), f);
  EXPECT_TRUE(SameBytes(again->entries, again->entryCount, Stored()));
  api::FreeTGF(first, kVersion);
  api::FreeTGF(again, kVersion);
}

TEST_F(FrameApiTest, LoadOutsideTheDocumentLendsNothing) {
  struct Case {
    const char* what;
    std::int32_t slot, measure, layer;
  };
  // Score has three staves, four measures and layers 0 to 3, so slot 4, measure 5 and layer 4 are
  // each one past the end. 0x8002 is negative when its low half is read as a signed 16-bit value.
  const Case cases[] = {
      {"slot 0", 0, 1, 0},          {"slot past the last staff", 4, 1, 0},
      {"negative slot", -1, 1, 0},  {"slot whose low half is negative", 0x8002, 1, 0},
      {"measure 0", 1, 0, 0},       {"measure past the last", 1, 5, 0},
      {"negative layer", 1, 1, -1}, {"layer past the last", 1, 1, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api::LoadTGF(0, c.slot, c.measure, c.layer, 1, kVersion), nullptr) << c.what;
  }
  EXPECT_EQ(session().LentFrameCount(), 0);
  EXPECT_TRUE(session().Violations().empty());  // the host refuses; the module did nothing wrong

  // A cell inside the document that holds nothing lends an empty frame.
  EXTGF2005a* empty = api::LoadTGF(0, 1, 4, 3, 1, kVersion);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(+empty->entryCount, 0);
  EXPECT_EQ(+empty->tupletCount, 0);
  api::FreeTGF(empty, kVersion);

  session().Reset();  // no document open
  EXPECT_EQ(api::LoadTGF(0, 1, 1, 0, 1, kVersion), nullptr);
}

TEST_F(FrameApiTest, SaveWritesBackAndNumbersOnlyUnnumberedEntries) {
  EXTGF2005a* frame = LoadCell();
  ASSERT_NE(frame, nullptr);
  // This is the document's next number before the save; the two inserted entries must take it and
  // the one after it.
  const std::uint32_t next = document().NextEntryNumber();
  ASSERT_EQ(api::InsertEXENTRY(frame, 0, 2, kVersion), 1);
  frame->entries[0].position = 0;
  frame->entries[2].notes[1].displacement = -5;

  EXPECT_EQ(api::SaveTGF(frame, kVersion), 1);
  // Only the two inserted entries, whose numbers are 0, get numbered. Entries 1, 2 and 3 keep
  // theirs, and the tuplet that sat on index 1 follows its entry to index 3.
  EXPECT_EQ(EntryNumbers(Stored()), (std::vector<std::uint32_t>{next, next + 1, 1, 2, 3}));
  EXPECT_EQ(+Stored()[2].notes[1].displacement, -5);
  EXPECT_EQ(+document().Tuplets(kStaff, kMeasure, kLayer)[0].entryIndex, 3);  // moved with its entry
  // The module learns the numbers by loading again; its block is unchanged
  // and still lent.
  EXPECT_EQ(EntryNumbers(frame->entries, frame->entryCount), (std::vector<std::uint32_t>{0, 0, 1, 2, 3}));
  EXPECT_EQ(session().LentFrameCount(), 1);
  EXPECT_EQ(document().SaveCount(kStaff, kMeasure, kLayer), 1);
  // Save counts are kept per cell; layer 0 of the same staff and measure was never saved.
  EXPECT_EQ(document().SaveCount(kStaff, kMeasure, 0), 0);

  // Saved again unchanged: the still unnumbered entries get new numbers; the
  // earlier ones are never handed out again.
  EXPECT_EQ(api::SaveTGF(frame, kVersion), 1);
  // The first save advanced the counter to next + 2, so the frame's still blank entries take next
  // + 2 and next + 3.
  EXPECT_EQ(EntryNumbers(Stored()), (std::vector<std::uint32_t>{next + 2, next + 3, 1, 2, 3}));
  EXPECT_EQ(document().SaveCount(kStaff, kMeasure, kLayer), 2);
  api::FreeTGF(frame, kVersion);

  EXTGF2005a* reloaded = LoadCell();
  EXPECT_TRUE(SameBytes(reloaded->entries, reloaded->entryCount, Stored()));
  api::FreeTGF(reloaded, kVersion);
  // EndRun is true here because every frame was freed and nothing was reported.
  EXPECT_TRUE(session().EndRun());
}

TEST_F(FrameApiTest, NumbersStayUniqueWhenSavedEntriesBringTheirOwn) {
  // Slot 1 holds staff 3, whose measure 1, layer 0 starts empty. With the first entry numbered
  // 1000, the unnumbered second entry takes 1001, above the number already present, and the
  // document's next number becomes 1002.
  EXTGF2005a* frame = api::LoadTGF(0, 1, 1, 0, 1, kVersion);
  ASSERT_EQ(api::InsertEXENTRY(frame, 0, 2, kVersion), 1);
  frame->entries[0].entryNumber = 1000;
  ASSERT_EQ(api::SaveTGF(frame, kVersion), 1);
  EXPECT_EQ(EntryNumbers(document().Entries(3, 1, 0)), (std::vector<std::uint32_t>{1000, 1001}));

  // No numbers left: the save fails and the document keeps what it had.
  frame->entries[0].entryNumber = 0xFFFFFFFFu;
  EXPECT_EQ(api::SaveTGF(frame, kVersion), 0);
  EXPECT_EQ(EntryNumbers(document().Entries(3, 1, 0)), (std::vector<std::uint32_t>{1000, 1001}));
  EXPECT_EQ(document().SaveCount(3, 1, 0), 1);
  EXPECT_EQ(document().NextEntryNumber(), 1002u);
  api::FreeTGF(frame, kVersion);
}

TEST_F(FrameApiTest, CallsOnAFrameThatIsNotLentAreViolationsAndChangeNothing) {
  struct Operation {
    const char* function;
    std::function<std::int32_t(EXTGF2005a*)> call;
  };
  // Each operation meets three frames that are not lent: a header built here, a frame already
  // freed, and null. Each call answers 0 and adds one violation whose text names the function.
  const Operation operations[] = {
      {"FX_SaveTGF", [](EXTGF2005a* f) { return api::SaveTGF(f, kVersion); }},
      {"FX_FreeTGF", [](EXTGF2005a* f) { return api::FreeTGF(f, kVersion); }},
      {"FX_InsertEXENTRY", [](EXTGF2005a* f) { return api::InsertEXENTRY(f, 0, 1, kVersion); }},
      {"FX_DeleteEXENTRY", [](EXTGF2005a* f) { return api::DeleteEXENTRY(f, 0, 1, kVersion); }},
      {"FX_GetTGFDuration", [](EXTGF2005a* f) { return api::GetTGFDuration(f, kVersion); }},
  };
  // A header the host never lent, naming a real cell.
  EXENTRY foreignEntries[1] = {};
  EXTGF2005a foreign{};
  foreign.staffSlot = kSlot;
  foreign.measure = kMeasure;
  foreign.layer = kLayer;
  foreign.entries = foreignEntries;
  foreign.entryCount = 1;

  for (const Operation& op : operations) {
    // This frame is loaded and freed at once, so its address was lent but is no longer.
    EXTGF2005a* freed = LoadCell();
    ASSERT_EQ(api::FreeTGF(freed, kVersion), 1);
    for (EXTGF2005a* frame : {&foreign, freed, static_cast<EXTGF2005a*>(nullptr)}) {
      const std::size_t before = session().Violations().size();
      EXPECT_EQ(op.call(frame), 0) << op.function;
      ASSERT_EQ(session().Violations().size(), before + 1) << op.function;
      EXPECT_NE(session().Violations().back().find(op.function), std::string::npos);
    }
  }
  // None of the refused calls reached the document, and EndRun is false because violations were
  // recorded.
  EXPECT_EQ(document().TotalSaveCount(), 0);
  EXPECT_EQ(EntryNumbers(Stored()), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(session().LentFrameCount(), 0);
  EXPECT_FALSE(session().EndRun());
}

TEST_F(FrameApiTest, AHeaderChangedByTheModuleIsRefusedButStillTakenBack) {
  EXTGF2005a* frame = LoadCell();
  // entryCount was 3 when loaded. After the change, save and insert are refused and the free still
  // takes the frame back, with three violations in all for the three calls.
  frame->entryCount = 1;
  EXPECT_EQ(api::SaveTGF(frame, kVersion), 0);
  EXPECT_EQ(api::InsertEXENTRY(frame, 0, 1, kVersion), 0);
  EXPECT_EQ(document().SaveCount(kStaff, kMeasure, kLayer), 0);
  EXPECT_EQ(api::FreeTGF(frame, kVersion), 1);
  EXPECT_EQ(session().LentFrameCount(), 0);
  EXPECT_EQ(session().Violations().size(), 3u);
}

// A record written past the end of the lent arrays (an entry appended
// without asking for room) lands in guard bytes the host checks whenever the
// frame comes back: reported once, the save refused, the frame still taken
// back; reported at the end of the run for a frame never given back.
TEST_F(FrameApiTest, AWritePastTheLastRecordIsReportedAndTheSaveRefused) {
  // A copy of a stored entry is written at index entryCount, just past the last lent record, into
  // the bytes the host guards.
  const EXENTRY appended = Stored()[0];
  EXTGF2005a* frame = LoadCell();
  std::memcpy(frame->entries + frame->entryCount, &appended, sizeof appended);
  EXPECT_EQ(api::SaveTGF(frame, kVersion), 0);
  EXPECT_EQ(document().SaveCount(kStaff, kMeasure, kLayer), 0);
  ASSERT_EQ(session().Violations().size(), 1u);
  // The message names the staff ID with its slot, the measure, and the layer counted from 1.
  EXPECT_EQ(session().Violations()[0],
            "FX_SaveTGF: the module wrote past the last record of the frame of staff 1 (slot 2), measure 2, "
            "layer 2");
  EXPECT_EQ(api::SaveTGF(frame, kVersion), 1);  // the guard is laid again: the next write is seen anew
  EXPECT_EQ(api::FreeTGF(frame, kVersion), 1);
  EXPECT_EQ(session().Violations().size(), 1u);

  EXTGF2005a* tuplets = LoadCell();
  // A single byte written past the last tuplet is enough to be caught, here when the frame is
  // freed.
  std::memset(tuplets->tuplets + tuplets->tupletCount, 0, 1);
  EXPECT_EQ(api::FreeTGF(tuplets, kVersion), 1);
  EXPECT_EQ(session().LentFrameCount(), 0);
  ASSERT_EQ(session().Violations().size(), 2u);
  EXPECT_NE(session().Violations()[1].find("FX_FreeTGF: the module wrote past"), std::string::npos);

  EXTGF2005a* kept = LoadCell();
  std::memset(kept->entries + kept->entryCount, 0, sizeof(EXENTRY));
  // The frame that was never freed brings two reports at the end of the run, and the first of them
  // is the write past its last record.
  EXPECT_FALSE(session().EndRun());
  ASSERT_EQ(session().Violations().size(), 4u);
  EXPECT_EQ(session().Violations()[2],
            "frame of staff 1 (slot 2), measure 2, layer 2: the module wrote past its last record");
}

// Packed records may sit at any address: lent at odd ones, a frame holds
// the same records and works as any other.
TEST_F(FrameApiTest, FramesLentAtOddAddressesHoldTheSameRecords) {
  session().SetLendAtOddAddresses(true);
  EXTGF2005a* frame = LoadCell();
  ASSERT_NE(frame, nullptr);
  // Both arrays start at odd addresses, and the entries stay at an odd address after the insert
  // moves them.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame->entries) % 2, 1u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame->tuplets) % 2, 1u);
  EXPECT_TRUE(SameBytes(frame->entries, frame->entryCount, Stored()));
  ASSERT_EQ(api::InsertEXENTRY(frame, 1, 2, kVersion), 1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame->entries) % 2, 1u);
  // Inserting two entries at index 1 shifts the tuplets on indexes 1 and 2 to 3 and 4.
  EXPECT_EQ(TupletIndexes(frame), (std::vector<int>{3, 4}));
  frame->entries[0].notes[0].displacement = 9;
  EXPECT_EQ(api::SaveTGF(frame, kVersion), 1);
  EXPECT_EQ(api::FreeTGF(frame, kVersion), 1);
  EXPECT_EQ(Stored().size(), 5u);
  EXPECT_EQ(Stored()[0].notes[0].displacement, 9);
  EXPECT_TRUE(session().EndRun());
}

TEST_F(FrameApiTest, InsertAndDeleteMoveTheArrayAndKeepCountsAndTupletsRight) {
  enum Kind { kInsert, kDelete };
  struct Case {
    const char* what;
    Kind kind;
    std::int32_t index, count;
    bool ok;
    std::vector<std::uint32_t> numbers;  // entry numbers afterwards
    std::vector<int> tuplets;            // tuplet entry indexes afterwards
  };
  const std::vector<std::uint32_t> unchanged{1, 2, 3};
  // Deleting two entries from index 2 would reach past the three held, and inserting 32767 entries
  // beside three would pass 32767, so both are refused.
  const Case cases[] = {
      {"insert at the front", kInsert, 0, 2, true, {0, 0, 1, 2, 3}, {3, 4}},
      {"insert in the middle", kInsert, 2, 1, true, {1, 2, 0, 3}, {1, 3}},
      {"insert at the end", kInsert, 3, 1, true, {1, 2, 3, 0}, {1, 2}},
      {"insert nothing", kInsert, 1, 0, true, unchanged, {1, 2}},
      {"delete in the middle", kDelete, 1, 1, true, {1, 3}, {1}},
      {"delete everything", kDelete, 0, 3, true, {}, {}},
      {"delete nothing at the end", kDelete, 3, 0, true, unchanged, {1, 2}},
      {"insert before the start", kInsert, -1, 1, false, unchanged, {1, 2}},
      {"insert past the end", kInsert, 4, 1, false, unchanged, {1, 2}},
      {"insert a negative count", kInsert, 0, -1, false, unchanged, {1, 2}},
      {"insert past 32767 entries", kInsert, 0, 32767, false, unchanged, {1, 2}},
      {"delete before the start", kDelete, -1, 1, false, unchanged, {1, 2}},
      {"delete past the end", kDelete, 2, 2, false, unchanged, {1, 2}},
      {"delete a negative count", kDelete, 0, -1, false, unchanged, {1, 2}},
  };
  for (const Case& c : cases) {
    EXTGF2005a* frame = LoadCell();
    // The old address is kept to check that every success hands out a new array and every refusal
    // keeps the old one.
    const EXENTRY* old = frame->entries;
    const std::int32_t result = c.kind == kInsert ? api::InsertEXENTRY(frame, c.index, c.count, kVersion)
                                                  : api::DeleteEXENTRY(frame, c.index, c.count, kVersion);
    EXPECT_EQ(result, c.ok ? 1 : 0) << c.what;
    EXPECT_EQ(frame->entries != old, c.ok) << c.what;  // every success moves the array
    EXPECT_EQ(EntryNumbers(frame->entries, frame->entryCount), c.numbers) << c.what;
    EXPECT_EQ(TupletIndexes(frame), c.tuplets) << c.what;
    // Entries numbered 0 are the inserted ones, and each must be all zero bytes.
    for (int i = 0; i < frame->entryCount; ++i) {
      if (frame->entries[i].entryNumber == 0) {
        EXPECT_TRUE(AllZero(frame->entries[i])) << c.what;
      }
    }
    api::FreeTGF(frame, kVersion);
  }
  EXPECT_TRUE(session().Violations().empty());  // bad arguments are refused, not violations
  EXPECT_EQ(document().TotalSaveCount(), 0);
}

// The duration is the largest position plus duration over all entries, with a negative duration
// taken as 0. For {0, 256}, {256, 256} and {512, 512} the ends are 256, 512 and 1024, so the
// result is 1024; for {128, -50} it is 128.
TEST_F(FrameApiTest, DurationIsTheEndOfTheLatestEndingEntry) {
  struct Timed {
    std::int32_t position, duration;
  };
  struct Case {
    const char* what;
    std::vector<Timed> entries;
    std::int32_t duration;
  };
  const Case cases[] = {
      {"no entries", {}, 0},
      {"one after the other", {{0, 256}, {256, 256}, {512, 512}}, 1024},
      {"a long first entry outlasts a later one", {{0, 1024}, {256, 256}}, 1024},
      {"a negative duration counts as none", {{128, -50}}, 128},
  };
  for (const Case& c : cases) {
    host::DocumentBuilder builder;
    builder.Staves({1}).Measures(1);
    for (const Timed& t : c.entries) builder.Rest(1, 1, 0, t.position, t.duration);
    // Each case opens its own one-staff document after the previous frame is freed, so no frame is
    // still lent when the document changes.
    Open(builder);
    EXTGF2005a* frame = api::LoadTGF(0, 1, 1, 0, 1, kVersion);
    EXPECT_EQ(api::GetTGFDuration(frame, kVersion), c.duration) << c.what;
    api::FreeTGF(frame, kVersion);
  }

  // The lent block counts, saved or not.
  Open(Score());
  EXTGF2005a* frame = LoadCell();
  // Score's last entry starts at 512 and ends at 768. Moved to 1000 in the lent block, without
  // saving, it ends at 1256.
  EXPECT_EQ(api::GetTGFDuration(frame, kVersion), 768);
  frame->entries[2].position = 1000;
  EXPECT_EQ(api::GetTGFDuration(frame, kVersion), 1256);
  api::FreeTGF(frame, kVersion);
  EXPECT_TRUE(session().EndRun());
}

TEST_F(FrameApiTest, FramesStillLentAreViolationsWhenTheRunEndsOrTheDocumentChanges) {
  EXTGF2005a* kept = LoadCell();
  EXTGF2005a* freed = api::LoadTGF(0, 1, 1, 0, 1, kVersion);
  ASSERT_NE(kept, nullptr);
  api::FreeTGF(freed, kVersion);

  // The frame still lent makes EndRun false and yields one report naming its cell. The host takes
  // the frame back, so the lent count drops to 0.
  EXPECT_FALSE(session().EndRun());
  ASSERT_EQ(session().Violations().size(), 1u);
  EXPECT_NE(session().Violations()[0].find("staff 1 (slot 2), measure 2, layer 2"), std::string::npos);
  EXPECT_EQ(session().LentFrameCount(), 0);
  EXPECT_EQ(api::FreeTGF(kept, kVersion), 0);  // released by the host: no longer the module's

  session().Reset();
  Open(Score());
  LoadCell();
  // Opening another document while a frame is lent takes the frame back and reports it, just as
  // ending the run does.
  Open(Score());
  EXPECT_EQ(session().LentFrameCount(), 0);
  EXPECT_EQ(session().Violations().size(), 1u);

  session().Reset();
  Open(Score());
  // Because this frame is freed before the run ends, EndRun is true.
  api::FreeTGF(LoadCell(), kVersion);
  EXPECT_TRUE(session().EndRun());
}

}  // namespace

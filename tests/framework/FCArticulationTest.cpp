/*
 * Tests copying articulations from one note entry to another, the per-entry articulation cache,
 * ContainsID, and how a definition reports its automatic side and main symbol font. Each test runs
 * against the simulated host of HostTest. It puts articulation records into the host's store,
 * keyed by entry number and incident, or it builds a test frame. It then loads a cell, calls the
 * framework, and compares what the store holds and the host calls logged in RecordCalls. Some
 * tests replace a host export through Provide, to model a host that saves anywhere or that names
 * fonts badly.
 */
#include "framework/score/FCArticulation.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/notes/FCNoteEntry.h"
#include "framework/notes/FCNoteEntryCell.h"
#include "host/document/RecordStore.h"
#include "host/document/Session.h"
#include "interface/RecordTags.h"
#include "support/HostFixture.h"
#include "support/TestFrame.h"

namespace {

using host::EntryDetailKey;
using host::HostFn;
using host::NumberedKey;
using qxtest::kVersion;
using Definitions = std::vector<unsigned short>;

constexpr std::uint32_t kArticulationTag = quavix::tag::kArticulation;
constexpr std::uint32_t kDefinitionTag = quavix::tag::kArticulationDef;
constexpr std::uint32_t kArticulationFlag = quavix::entryflag::kArticulation;

// An articulation record naming a definition. The host's eight bytes after
// the number tell the records apart, so a copy shows where it came from.
std::string ArticulationBody(unsigned short definition) {
  EDTArticulation record{};
  record.definition = definition;
  // These eight bytes mark where a record came from. For definition 3 the text is "def3" followed
  // by dots, cut to "def3....", so equal bodies mean a copy of the same definition.
  const std::string tail = ("def" + std::to_string(definition) + "........").substr(0, 8);
  std::memcpy(record.reserved2, tail.data(), sizeof record.reserved2);
  // The raw bytes of the record become the body string, in the form the store keeps them.
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::vector<std::string> Bodies(const Definitions& definitions) {
  std::vector<std::string> bodies;
  for (unsigned short definition : definitions) bodies.push_back(ArticulationBody(definition));
  return bodies;
}

// A definition record with only the main symbol font, the auto-position word and the flags set;
// every other field is zero.
std::string DefinitionBody(std::uint8_t font, std::uint16_t autoPosition, std::uint16_t flags) {
  EDTArticulationDef record{};
  record.mainSymbolFont = font;
  record.autoPosition = autoPosition;
  record.flags = flags;
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The definition numbers in collection order, compared with the expected lists below.
std::vector<unsigned short> IDs(const FCArticulations& articulations) {
  std::vector<unsigned short> ids;
  for (int i = 0; i < articulations.GetCount(); ++i) ids.push_back(articulations.GetItemAt(i)->GetID());
  return ids;
}

class FCArticulationTest : public qxtest::HostTest {
 protected:
  // Staff 1, measure 1, layer 0: one chord per entry.
  void OpenChords(int count) {
    host::DocumentBuilder builder;
    builder.Staves({1}).Measures(1);
    // Chord i sits at position i * 256 with one note at displacement i. The builder leaves entry
    // numbering to the host, so tests read the numbers back through Number.
    for (int i = 0; i < count; ++i) builder.Chord(1, 1, 0, i * 256, {{static_cast<short>(i), 0}});
    Open(builder);
  }
  host::RecordStore& store() { return document().Records(); }
  std::uint32_t Number(int index) {
    return document().Entries(1, 1, 0)[static_cast<std::size_t>(index)].entryNumber;
  }
  bool SavedFlag(int index) {
    return (document().Entries(1, 1, 0)[static_cast<std::size_t>(index)].flags & kArticulationFlag) != 0;
  }
  static bool FrameFlag(FCNoteEntry* entry) {
    return (entry->_GetEntryRecord()->flags & kArticulationFlag) != 0;
  }

  // Writes the definitions at incidents 0, 1, 2 and so on, with no gaps.
  void Put(std::uint32_t entry, const Definitions& definitions) {
    for (std::size_t i = 0; i < definitions.size(); ++i)
      store().Put(kArticulationTag, EntryDetailKey(entry, static_cast<std::uint16_t>(i)),
                  ArticulationBody(definitions[i]));
  }
  // The entry's articulation records as an incident walk meets them.
  std::vector<std::string> Stored(std::uint32_t entry) {
    std::vector<std::string> bodies;
    // Stops at the first missing incident, as an incident walk does, so records past a gap are not
    // returned; ArticulationGapTest scans incidents on its own for that reason.
    for (std::uint16_t incident = 0;; ++incident) {
      const std::string* body = store().Find(kArticulationTag, EntryDetailKey(entry, incident));
      if (body == nullptr) return bodies;
      bodies.push_back(*body);
    }
  }
  // Only the function names logged since index first, in call order.
  std::vector<std::string> CallsSince(std::size_t first) {
    std::vector<std::string> calls;
    for (std::size_t i = first; i < session().RecordCalls().size(); ++i)
      calls.push_back(session().RecordCalls()[i].function);
    return calls;
  }
};

TEST_F(FCArticulationTest, AddArticulationsAppendsCopiesAfterTheTargetsOwnAndFlagsTheSavedEntry) {
  struct Case {
    const char* name;
    Definitions target;
    Definitions source;
    bool skip;
    bool flagBefore;
    int written;
    Definitions after;
    bool flagAfter;
  };
  // Fields: the target's definitions, the source's definitions, whether to skip duplicates, the
  // target's flag before, the count returned, the target's records after, and its flag after. For
  // example, target {3} and source {3, 7} with skipping copy only 7, which returns 1 and stores
  // {3, 7}.
  const Case cases[] = {
      {"one duplicate skipped", {3}, {3, 7}, true, true, 1, {3, 7}, true},
      {"duplicates kept", {3}, {3, 7}, false, true, 2, {3, 3, 7}, true},
      {"the source's order", {3}, {4, 3, 9}, true, true, 2, {3, 4, 9}, true},
      // Skipping compares with what the target had before, not with copies.
      {"onto an entry without any", {}, {5, 5}, true, false, 2, {5, 5}, true},
      {"every one a duplicate", {3, 7}, {7, 3}, true, false, 0, {3, 7}, false},
      {"a source without any, flag set", {3}, {}, false, true, 0, {3}, true},
      {"a source without any, flag clear", {}, {}, false, false, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenChords(2);
    Put(Number(0), c.target);
    Put(Number(1), c.source);
    {
      FCNoteEntryCell cell(1, 1);
      ASSERT_TRUE(cell.Load());
      FCNoteEntry* target = cell.GetItemAt(0);
      // The articulation bit is set or cleared straight in the loaded entry record, at the offset
      // of its flags word, so the starting flag does not depend on the stored records.
      __FCBase::Set32BitFlag(quavix::FieldAt<QxULong>(target->_GetEntryRecord(), offsetof(EXENTRY, flags)),
                             kArticulationFlag, c.flagBefore);
      EXPECT_EQ(target->AddArticulations(cell.GetItemAt(1), c.skip), c.written);
      // The copies follow the target's own records in the source's order. The source keeps its
      // records, and its own flag stays clear.
      EXPECT_EQ(Stored(Number(0)), Bodies(c.after));
      EXPECT_EQ(Stored(Number(1)), Bodies(c.source)) << "the source's records stay";
      EXPECT_EQ(FrameFlag(target), c.flagAfter);
      EXPECT_FALSE(FrameFlag(cell.GetItemAt(1)));
      // Saving the cell writes the frame's flag into the document; after the cell goes out of
      // scope the saved flag must match the case.
      ASSERT_TRUE(cell.Save());
    }
    EXPECT_EQ(SavedFlag(0), c.flagAfter);
  }
}

TEST_F(FCArticulationTest, AddArticulationsNeedsANumberedTargetAndASource) {
  session().Open(host::Document());
  qxtest::TestFrame frame;
  frame.Chord(0, {{1}}).Chord(256, {{2}});
  // Entry number 0 means the host has not numbered this entry; the test expects the copy to give
  // up before any host call.
  frame.entry(0).entryNumber = 0;  // not numbered by the host yet
  frame.entry(1).entryNumber = 42;
  Put(0, {5});
  Put(42, {3});
  FCNoteEntry unnumbered(frame.get(), 0, nullptr);
  // The numbered entry is built with the unnumbered one as its previous entry.
  FCNoteEntry numbered(frame.get(), 1, &unnumbered);

  EXPECT_EQ(unnumbered.AddArticulations(&numbered, false), 0);
  EXPECT_TRUE(session().RecordCalls().empty()) << "nothing loaded, nothing saved";
  EXPECT_EQ(frame.entry(0).flags & kArticulationFlag, 0u);
  // A null source returns 0 and leaves both entries' records and flag as they were.
  EXPECT_EQ(numbered.AddArticulations(nullptr, false), 0);
  EXPECT_EQ(Stored(0), Bodies({5}));
  EXPECT_EQ(Stored(42), Bodies({3}));
  EXPECT_EQ(frame.entry(1).flags & kArticulationFlag, 0u);
}

// The host writes a save only over a record it has: a copy at a new
// incident is refused and then created, and the host numbers it.
TEST_F(FCArticulationTest, ACopyTheHostWillNotSaveIsCreatedAndOnlyWrittenCopiesCount) {
  OpenChords(2);
  Put(Number(0), {3});
  Put(Number(1), {4, 9});
  FCNoteEntryCell cell(1, 1);
  ASSERT_TRUE(cell.Load());
  FCNoteEntry* target = cell.GetItemAt(0);
  FCNoteEntry* source = cell.GetItemAt(1);

  // Calls are counted from here, so the loads made by cell.Load are not part of the expected list.
  std::size_t first = session().RecordCalls().size();
  ASSERT_EQ(target->AddArticulations(source, false), 2);
  // Two loads walk the target's articulations, three the source's; each
  // copy first looks whether its incident is free.
  const std::vector<std::string> expected = {"LoadEData", "LoadEData", "LoadEData",  "LoadEData",
                                             "LoadEData", "LoadEData", "SaveEData",  "CreateEData",
                                             "LoadEData", "SaveEData", "CreateEData"};
  EXPECT_EQ(CallsSince(first), expected);
  const auto& calls = session().RecordCalls();
  ASSERT_EQ(calls.size(), first + expected.size());
  // The first copy is saved at incident 1, right after the target's single record. The host
  // refuses it, because it saves only over a record it has. The create that follows uses incident
  // 0xFFFF and leaves the numbering to the host.
  EXPECT_EQ(calls[first + 6].key, EntryDetailKey(Number(0), 1)) << "saved first at the next incident";
  EXPECT_EQ(calls[first + 7].key, EntryDetailKey(Number(0), 0xFFFF));
  // The second copy tries incident 2 and is then created the same way, which gives {3, 4, 9}.
  EXPECT_EQ(calls[first + 9].key, EntryDetailKey(Number(0), 2));
  EXPECT_EQ(Stored(Number(0)), Bodies({3, 4, 9}));

  // A copy the host refuses outright is not counted and leaves no gap: the
  // next copy takes its incident.
  exports().FailNthCall(HostFn::CreateEData, 1);
  ASSERT_EQ(target->AddArticulations(source, false), 1);
  EXPECT_EQ(Stored(Number(0)), Bodies({3, 4, 9, 9}));

  // The one copy (of 3) refused: nothing written, so no flag either.
  exports().FailNthCall(HostFn::CreateEData, 1);
  // The roles are reversed with skipping on: of target {3, 4, 9, 9}, only 3 is new to source {4,
  // 9}. Its create is refused, so the count is 0 and the source's flag stays clear.
  EXPECT_EQ(source->AddArticulations(target, true), 0);
  EXPECT_FALSE(FrameFlag(source));
  EXPECT_EQ(Stored(Number(1)), Bodies({4, 9}));
}

// Saves the record as given, whether the store has it or not.
std::int32_t QXAPI SaveAnywhere(std::uint32_t tag, void* key, void* buffer, std::int32_t size,
                                std::uint32_t) {
  host::RecordKey at;
  std::memcpy(at.data(), key, at.size());
  host::Session::Current().document().Records().Put(
      tag, at, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(size)));
  return 1;
}

// Target {3, 8} and source {7, 3, 6} with skipping: 7 and 6 are saved straight at incidents 2 and
// 3. SaveAnywhere writes without logging, and no create is needed, so the log holds only loads.
TEST_F(FCArticulationTest, AHostThatSavesAtANewIncidentIsAskedForNoCreate) {
  Provide("FX_SaveEData", &SaveAnywhere);
  OpenChords(2);
  Put(Number(0), {3, 8});
  Put(Number(1), {7, 3, 6});
  FCNoteEntryCell cell(1, 1);
  ASSERT_TRUE(cell.Load());
  const std::size_t first = session().RecordCalls().size();
  EXPECT_EQ(cell.GetItemAt(0)->AddArticulations(cell.GetItemAt(1), true), 2);
  EXPECT_EQ(Stored(Number(0)), Bodies({3, 8, 7, 6}));
  for (const std::string& function : CallsSince(first)) EXPECT_EQ(function, "LoadEData");
  EXPECT_TRUE(FrameFlag(cell.GetItemAt(0)));
}

// The target's incident walk stops at its first gap, but the host may hold
// incidents past it: target {0: 3, 1: 5, 3: 8}, source {4, 9}. Copies never
// go over an incident the target has, whichever way the host saves.
class ArticulationGapTest : public FCArticulationTest {
 protected:
  using Incidents = std::map<std::uint16_t, unsigned short>;  // incident -> definition
  // The target's incident walk sees incidents 0 and 1 and stops at the gap at 2. The check
  // afterwards scans the first 16 incidents, so it also finds what lies past the gap.
  void CopyOverAGap(const Incidents& expected) {
    OpenChords(2);
    const std::uint32_t target = Number(0);
    for (const auto& [incident, definition] : Incidents{{0, 3}, {1, 5}, {3, 8}})
      store().Put(kArticulationTag, EntryDetailKey(target, incident), ArticulationBody(definition));
    Put(Number(1), {4, 9});
    FCNoteEntryCell cell(1, 1);
    ASSERT_TRUE(cell.Load());
    ASSERT_EQ(cell.GetItemAt(0)->AddArticulations(cell.GetItemAt(1), false), 2);
    Incidents held;
    for (std::uint16_t incident = 0; incident < 16; ++incident) {
      const std::string* body = store().Find(kArticulationTag, EntryDetailKey(target, incident));
      if (body == nullptr) continue;
      EDTArticulation record{};
      std::memcpy(&record, body->data(), sizeof record);
      held[incident] = record.definition;
    }
    EXPECT_EQ(held, expected);
  }
};

// With the default host, the save at incident 2 is refused. The creates are numbered after the
// last incident the host holds, giving 4 → 4 and 5 → 9, and incident 3 keeps 8.
TEST_F(ArticulationGapTest, AHostThatSavesOnlyWhatItHasCreatesTheCopiesAfterTheLast) {
  CopyOverAGap({{0, 3}, {1, 5}, {3, 8}, {4, 4}, {5, 9}});
}

// The saving host fills the gap at 2 with 4. The next copy finds incident 3 taken and goes to 4,
// so 8 is never overwritten.
TEST_F(ArticulationGapTest, AHostThatSavesAnywhereFillsTheGapAndCreatesPastTheTakenIncident) {
  Provide("FX_SaveEData", &SaveAnywhere);
  CopyOverAGap({{0, 3}, {1, 5}, {2, 4}, {3, 8}, {4, 9}});
}

TEST_F(FCArticulationTest, AddArticulationsCopiesFromTheSourcesCacheAndLeavesItAsItWas) {
  OpenChords(2);
  Put(Number(1), {3, 7});
  FCNoteEntryCell cell(1, 1);
  ASSERT_TRUE(cell.Load());
  FCNoteEntry* target = cell.GetItemAt(0);
  FCNoteEntry* source = cell.GetItemAt(1);
  // Loads the source's records into a cache that the source entry keeps.
  source->CacheArticulations();
  auto* cache = dynamic_cast<FCArticulations*>(source->_GetArticulationCache());
  ASSERT_NE(cache, nullptr);
  // The host's records change after caching: the copies follow the cache.
  store().Put(kArticulationTag, EntryDetailKey(Number(1), 0), ArticulationBody(9));

  const std::size_t first = session().RecordCalls().size();
  EXPECT_EQ(target->AddArticulations(source, false), 2);
  EXPECT_EQ(Stored(Number(0)), Bodies({3, 7}));
  // The first four bytes of each key hold the entry number; no call may name the source's number,
  // which shows the copies come from the cache.
  for (std::size_t i = first; i < session().RecordCalls().size(); ++i)
    EXPECT_NE(host::KeyUnsigned32(session().RecordCalls()[i].key, 0), Number(1))
        << "the source is not loaded";

  // The cache is still the source's, naming the source's records, and
  // serves again.
  EXPECT_EQ(source->_GetArticulationCache(), cache);
  ASSERT_EQ(cache->GetCount(), 2);
  for (int i = 0; i < cache->GetCount(); ++i) {
    EXPECT_EQ(cache->GetItemAt(i)->GetEntryNumber(), static_cast<QxLong>(Number(1)));
    EXPECT_EQ(cache->GetItemAt(i)->GetIncident(), i);
    // The cached items keep the source's entry number and incidents 0 and 1, but are tied to no
    // note entry.
    EXPECT_EQ(cache->GetItemAt(i)->GetNoteEntry(), nullptr);
  }
  // With skipping on, both cached definitions are already on the target, so nothing is written and
  // the cache stays {3, 7}.
  EXPECT_EQ(target->AddArticulations(source, true), 0);
  EXPECT_EQ(IDs(*cache), (std::vector<unsigned short>{3, 7}));
}

TEST_F(FCArticulationTest, CacheArticulationsKeepsTheLastNonEmptyLoad) {
  OpenChords(1);
  Put(Number(0), {3, 7});
  FCNoteEntryCell cell(1, 1);
  ASSERT_TRUE(cell.Load());
  FCNoteEntry* entry = cell.GetItemAt(0);
  EXPECT_EQ(entry->_GetArticulationCache(), nullptr);

  // The first load with records creates the cache and ties it to this entry.
  entry->CacheArticulations();
  auto* cache = dynamic_cast<FCArticulations*>(entry->_GetArticulationCache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetNoteEntry(), entry);
  EXPECT_EQ(IDs(*cache), (std::vector<unsigned short>{3, 7}));

  // None left in the host: the earlier cache stays.
  store().Erase(kArticulationTag, EntryDetailKey(Number(0), 1));
  store().Erase(kArticulationTag, EntryDetailKey(Number(0), 0));
  entry->CacheArticulations();
  EXPECT_EQ(entry->_GetArticulationCache(), cache);
  EXPECT_EQ(IDs(*cache), (std::vector<unsigned short>{3, 7}));

  // A new load with articulations replaces it.
  Put(Number(0), {9});
  // A load that finds records replaces the cache, so the pointer must be fetched again.
  entry->CacheArticulations();
  cache = dynamic_cast<FCArticulations*>(entry->_GetArticulationCache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(IDs(*cache), (std::vector<unsigned short>{9}));
}

TEST_F(FCArticulationTest, AnArticulationKeepsItsOwnEntryFlagAndIsSearchedByDefinition) {
  OpenChords(1);
  FCNoteEntryCell cell(1, 1);
  ASSERT_TRUE(cell.Load());
  FCNoteEntry* entry = cell.GetItemAt(0);
  EXENTRY* record = entry->_GetEntryRecord();

  FCArticulation articulation(kVersion);
  // The record buffer exists before any load; a loaded size of 0 shows that nothing came from the
  // host.
  EXPECT_NE(articulation._GetDataPtr(), nullptr) << "its record is the data buffer from the start";
  EXPECT_EQ(articulation.GetLoadedSize(), 0);
  record->flags = quavix::entryflag::kNoteEntry | quavix::entryflag::kNoteDetail;
  // Only the articulation bit is set and then cleared; the note-entry and note-detail bits stay as
  // they were.
  articulation._SetEntryFlag(entry, true);
  EXPECT_EQ(+record->flags,
            quavix::entryflag::kNoteEntry | quavix::entryflag::kNoteDetail | kArticulationFlag);
  articulation._SetEntryFlag(entry, false);
  EXPECT_EQ(+record->flags, quavix::entryflag::kNoteEntry | quavix::entryflag::kNoteDetail);

  // A new record through the detail family marks the entry with this bit.
  articulation.SetNoteEntry(entry);
  articulation._SetEntryNumber(static_cast<QxLong>(Number(0)));
  // Three new records are saved at incidents 0, 1 and 2, so the object ends at incident 2, and
  // SaveNew sets the entry's articulation flag in the frame.
  for (unsigned short definition : {3, 0xFFFF, 40000}) {
    articulation.SetID(definition);
    ASSERT_TRUE(articulation.SaveNew());
  }
  EXPECT_EQ(articulation.GetIncident(), 2);
  EXPECT_TRUE(FrameFlag(entry));
  EXPECT_EQ(Stored(Number(0)).size(), 3u);

  // Definition numbers compare as 16 bits: -1 is 0xFFFF.
  FCArticulations articulations(entry);
  // ContainsID is asked before LoadAll, on a collection that holds nothing yet.
  EXPECT_FALSE(articulations.ContainsID(3)) << "an empty collection";
  articulations.LoadAll(kVersion);
  ASSERT_EQ(articulations.GetCount(), 3);
  struct Case {
    short id;
    bool contained;
  };
  // The ids are compared as 16 bits: short -1 matches the stored 0xFFFF, and
  // static_cast<short>(40000) is 40000 − 65536 = −25536, which has the same bits as the stored
  // 40000.
  for (const Case c : {Case{3, true}, Case{-1, true}, Case{static_cast<short>(40000), true}, Case{4, false},
                       Case{0, false}}) {
    EXPECT_EQ(articulations.ContainsID(c.id), c.contained) << c.id;
  }
}

TEST_F(FCArticulationTest, TheDefinitionLoadsByTheArticulationsNumberThroughTheLoadWorkAround) {
  session().Open(host::Document());
  // Definition 40000 uses font 4 and auto-position word 0x000B, which the side table in the next
  // test maps to the below side.
  store().Put(kDefinitionTag, NumberedKey(40000), DefinitionBody(4, 0x000B, 0));
  FCArticulation articulation(kVersion);
  articulation.SetID(40000);  // unsigned: past the signed 16-bit range

  std::unique_ptr<FCArticulationDef> definition(articulation.CreateArticulationDef());
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->GetLoadedSize(), 48);
  EXPECT_EQ(definition->GetItemNo(), 40000);
  EXPECT_EQ(definition->GetMainSymbolFontNumber(), 4);
  EXPECT_EQ(definition->GetAutoPosSide(), FCArticulationDef::AUTOPOSSIDE_BELOW);
  // A load the host serves reaches it twice: once into the cleared record,
  // then as any load.
  const auto& calls = session().RecordCalls();
  // Serving one definition takes two LoadEData calls, both with the same tag, key and version.
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.function, "LoadEData");
    EXPECT_EQ(call.tag, kDefinitionTag);
    EXPECT_EQ(call.key, NumberedKey(40000));
    EXPECT_EQ(call.version, kVersion);
  }

  // A definition the host lacks comes back unloaded, for the caller to test.
  articulation.SetID(12);
  // A definition the host lacks still yields an object, with loaded size 0 and the asked item
  // number; the one failed load brings the log to three calls.
  std::unique_ptr<FCArticulationDef> missing(articulation.CreateArticulationDef());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetLoadedSize(), 0);
  EXPECT_EQ(missing->GetItemNo(), 12);
  EXPECT_EQ(calls.size(), 3u);

  // The clone carries the loaded size and record of the definition it was made from.
  std::unique_ptr<__FCBaseData> clone(definition->CreateClone());
  EXPECT_EQ(clone->GetLoadedSize(), 48);
  EXPECT_EQ(static_cast<FCArticulationDef*>(clone.get())->GetAutoPosSide(),
            FCArticulationDef::AUTOPOSSIDE_BELOW);
}

TEST_F(FCArticulationTest, TheAutomaticSideMapsTheHostsSideCodeOnlyWhenPositioningIsOn) {
  session().Open(host::Document());
  struct Case {
    std::uint16_t word;
    int side;
  };
  // clang-format off
  const Case cases[] = {
      {0x0000, 0}, {0x0004, 0}, {0x0007, 0},               // positioning off
      {0x0008, 2}, {0x0009, 3}, {0x000A, 5}, {0x000B, 4}, {0x000C, 1},
      {0x000D, 0}, {0x000E, 0}, {0x000F, 0},               // codes without a side
      {0xFFF8, 2}, {0xFFF4, 0},                            // the other bits count for nothing
  };
  // clang-format on
  FCArticulationDef definition(kVersion);
  for (const Case& c : cases) {
    store().Put(kDefinitionTag, NumberedKey(1), DefinitionBody(1, c.word, 0));
    // The same definition object is reloaded from the replaced record for each case.
    ASSERT_TRUE(definition.Load(1));
    EXPECT_EQ(definition.GetAutoPosSide(), c.side) << std::hex << c.word;
  }
}

TEST_F(FCArticulationTest, TheMainSymbolsFontIsNamedByTheHostUnlessItHasNoNamedFont) {
  session().Open(host::Document());
  using Name = char[quavix::kFontNameSize];
  struct Case {
    std::uint8_t font;
    std::uint16_t flags;
    const char* name;
  };
  // The first three names come from the simulated host's font table. Font 200 has no name there,
  // and flag 0x0002 stops the lookup altogether.
  const Case cases[] = {
      {0, 0, "Quavix Serif"},
      {1, 0, "Quavix Notation"},
      {4, 0xFFFD, "Quavix Chord Symbols"},  // every flag but the one that counts
      {200, 0, ""},                         // a number the host has no font for
      {1, 0x0002, ""},                      // no named font
  };
  FCArticulationDef definition(kVersion);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().Put(kDefinitionTag, NumberedKey(1), DefinitionBody(c.font, 0, c.flags));
    ASSERT_TRUE(definition.Load(1));
    // The host is asked for the name once per GetMainSymbolFont, except when flag 0x0002 is set.
    const int asked = exports().CallCount(HostFn::FontNumToName);
    Name name;
    // The buffer is filled with '?' first, so a name that was never written would show as a
    // mismatch.
    std::memset(name, '?', sizeof name);
    definition.GetMainSymbolFont(&name);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(exports().CallCount(HostFn::FontNumToName) - asked, c.flags == 0x0002 ? 0 : 1);

    Name same = {};
    std::strcpy(same, c.name);
    EXPECT_TRUE(definition.IsMainSymbolFont(&same));
    // The comparison is exact: a different case, a trailing space or a mere prefix does not match.
    for (const char* other : {"quavix notation", "Quavix Notation ", "Quavix", "x"}) {
      Name different = {};
      std::strcpy(different, other);
      EXPECT_FALSE(definition.IsMainSymbolFont(&different)) << other;
    }
  }
}

// A host that writes past the name or refuses after writing.
int fontHostMode = 0;
std::int32_t fontNumberSeen = -1;
// Mode 0 fills the whole buffer with no terminator and reports success. Any other mode writes
// "stale" and then refuses.
std::int32_t QXAPI UnrulyFontNumToName(std::int32_t number, char* name, std::uint32_t) {
  fontNumberSeen = number;
  if (fontHostMode == 0) {
    std::memset(name, 'x', quavix::kFontNameSize);  // the whole buffer, no terminator
    return 1;
  }
  std::memcpy(name, "stale", 6);
  return 0;
}

TEST_F(FCArticulationTest, TheFontNameStaysInsideItsBufferWhateverTheHostWrites) {
  Provide("FX_FontNumToName", &UnrulyFontNumToName);
  session().Open(host::Document());
  store().Put(kDefinitionTag, NumberedKey(1), DefinitionBody(200, 0, 0));
  FCArticulationDef definition(kVersion);
  ASSERT_TRUE(definition.Load(1));
  using Name = char[quavix::kFontNameSize];

  fontHostMode = 0;
  Name name;
  definition.GetMainSymbolFont(&name);
  // Font byte 200 reaches the host as 200, not as a negative number.
  EXPECT_EQ(fontNumberSeen, 200) << "the font number is an unsigned byte";
  // The last byte is forced to a terminator, so the name is kFontNameSize − 1 'x's.
  EXPECT_EQ(std::string(name), std::string(quavix::kFontNameSize - 1, 'x'));
  Name full;
  std::memset(full, 'x', sizeof full);  // no terminator: compared within the buffer only
  // A buffer of 'x' with no terminator differs from the stored name in its last byte; once that
  // byte is a terminator, the two match.
  EXPECT_FALSE(definition.IsMainSymbolFont(&full));
  full[quavix::kFontNameSize - 1] = '\0';
  EXPECT_TRUE(definition.IsMainSymbolFont(&full));

  // A refusal names nothing, whatever the host left in the buffer.
  fontHostMode = 1;
  std::memset(name, '?', sizeof name);
  definition.GetMainSymbolFont(&name);
  // After a refusal the name is empty, and "stale" is not kept.
  EXPECT_STREQ(name, "");
  Name empty = {};
  // An empty name matches a definition the host refused to name, while "stale" does not.
  EXPECT_TRUE(definition.IsMainSymbolFont(&empty));
  Name stale = "stale";
  EXPECT_FALSE(definition.IsMainSymbolFont(&stale));
}

}  // namespace

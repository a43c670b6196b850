/*
 * Exercises the region walk shared by cell browsers and the note-entry walk of
 * FCBrowserNoteEntries, each over a document built for the test. CellRecorder overrides only the
 * per-cell step, so its tests show which cells a region or the whole document yields, in what
 * order, and what the walk's return counts. EntryRecorder and Checker receive FCNoteEntry objects
 * and change them. The tests then read the document back: save counts per cell and layer, note
 * counts, and the chunk counts of the small-object pools. Changes reach the document only when the
 * save flag is set on the handler before the walk.
 */
#include "framework/browsers/FCBrowserNoteEntries.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/core/SmallObjectPool.h"
#include "framework/notes/FCNoteEntry.h"
#include "framework/regions/FCCells.h"
#include "framework/regions/FCMusicRegion.h"
#include "host/document/DocumentBuilder.h"
#include "support/HostFixture.h"

namespace {

using FCBrowserNoteEntriesTest = qxtest::HostTest;
using host::HostFn;

// Offered entries as "measure/staff@position"; Iterate is false for the nth.
struct EntryRecorder : FCIteratorHandler {
  // Iterate compares the size after pushing, so it is at least 1 and the default 0 never stops the
  // walk; falseAt 3 returns false on the third entry.
  int falseAt = 0;
  std::vector<std::string> seen;
  bool Iterate(__FCBase* element) override {
    auto* entry = static_cast<FCNoteEntry*>(element);
    // Records only measure and position joined by "@", e.g. "3@300" for the entry at position 300
    // of measure 3; the staff is not part of the string.
    seen.push_back(std::to_string(entry->GetMeasure()) + "@" + std::to_string(entry->GetMeasurePos()));
    // Deleting the first note of a chord gives the tests a change to look for: a saved two-note
    // chord reads back with one note, while a one-note entry is left alone.
    if (entry->GetCount() > 1) entry->DeleteNote(entry->GetItemAt(0));  // changes the record
    return static_cast<int>(seen.size()) != falseAt;
  }
};

// A region browser that only records the cells it is given.
struct CellRecorder : __FCBrowserRegionBase {
  // Each visited cell as (measure, staff ID), in visiting order.
  std::vector<std::pair<int, int>> cells;
  // -1 never equals a size, so by default every cell returns true.
  int stopAfter = -1;
  // Returns nothing, so a first-element lookup through this browser finds none.
  __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
  bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler*, FCMusicRegion*) override {
    cells.emplace_back(cell->GetMeasure(), cell->GetStaff());
    // Returning false on the stopAfter-th cell ends the walk; that cell is recorded but not
    // counted.
    return static_cast<int>(cells.size()) != stopAfter;
  }
};

TEST_F(FCBrowserNoteEntriesTest, VisitsEveryStaffIdBetweenTheEndStavesMeasureByMeasure) {
  // Slot order and staff IDs differ here: slots 1, 2 and 3 hold IDs 2, 9 and 5.
  Open(host::DocumentBuilder().Staves({2, 9, 5}).Measures(3));
  EREGION r = host::MakeRegion(1, 1, 3, 2);  // slots 1..3 hold IDs 2, 9, 5: IDs 2 to 5
  FCMusicRegion region(&r);
  CellRecorder browser;
  FCIteratorHandler handler;
  // The walk takes every ID from the first slot's ID to the last slot's ID, 2 to 5, whatever the
  // middle slot holds: 4 IDs times 2 measures gives 8 cells, measure by measure.
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 8);
  const std::vector<std::pair<int, int>> expected = {{1, 2}, {1, 3}, {1, 4}, {1, 5},
                                                     {2, 2}, {2, 3}, {2, 4}, {2, 5}};
  EXPECT_EQ(browser.cells, expected);

  CellRecorder stopping;
  stopping.stopAfter = 3;
  // With stopAfter 3 the third cell returns false: three cells are recorded and only the two
  // before it are counted.
  EXPECT_EQ(stopping.ForEachInRegion(&handler, &region), 2);
  EXPECT_EQ(stopping.cells.size(), 3u);

  CellRecorder whole;
  EXPECT_EQ(whole.ForEach(&handler), 3 * 4);  // the document: measures 1..3, IDs 2..5
}

TEST_F(FCBrowserNoteEntriesTest, WholeDocumentWalkFallsBackToTheEmptyRegion) {
  CellRecorder browser;  // no document is open: the host cannot report its region
  FCIteratorHandler handler;
  // With no document the walk uses a region whose measures and staves are all 0, and that region
  // still yields the one cell (0, 0).
  EXPECT_EQ(browser.ForEach(&handler), 1);
  EXPECT_EQ(browser.cells, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(FCBrowserNoteEntriesTest, OffersEntriesInsideTheRegionAndSavesEachCellOnce) {
  Open(host::DocumentBuilder()
           .Staves({1, 2})
           .Measures(3)
           .Chord(1, 1, 0, 0, {{1, 0}})
           .Chord(1, 1, 0, 480, {{2, 0}})
           .Chord(2, 2, 0, 100, {{3, 0}})
           .Chord(1, 3, 0, 300, {{4, 0}})
           .Chord(1, 3, 0, 301, {{5, 0}})
           .Chord(1, 3, 1, 0, {{6, 0}}));
  // The region runs on slots 1 and 2 from position 480 of measure 1 to position 300 of measure 3,
  // so the chords at 0 and 301 fall outside and the one at 300 lies inside.
  EREGION r = host::MakeRegion(1, 1, 2, 3, 480, 300);
  FCMusicRegion region(&r);
  FCBrowserNoteEntries browser;
  EntryRecorder handler;
  handler.SetSaveFlag(true);
  // 6 cells, 3 measures times 2 staves, all counted although most hold no entry in the region.
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 6);
  // Entries come cell by cell, and within a cell layer 0 comes before layer 1: the layer-1 chord
  // at position 0 of measure 3 follows the layer-0 chord at 300.
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"1@480", "2@100", "3@300", "3@0"}));
  for (int staff : {1, 2}) {
    for (int measure = 1; measure <= 3; ++measure) {
      // Each of the four layers of every cell is saved exactly once, also where nothing was
      // offered or changed.
      for (int layer = 0; layer < 4; ++layer) EXPECT_EQ(document().SaveCount(staff, measure, layer), 1);
    }
  }
  // FCBrowserNoteEntries has no first-element lookup: FindFirst gives null even though entries
  // exist.
  EXPECT_EQ(browser.FindFirst(&handler), nullptr);
}

TEST_F(FCBrowserNoteEntriesTest, FalseFromIterateStillPacksAndSavesThatCellThenStops) {
  Open(host::DocumentBuilder()
           .Staves({1})
           .Measures(2)
           .Chord(1, 1, 0, 0, {{1, 0}})
           .Chord(1, 1, 0, 1, {{1, 0}})
           .Chord(1, 1, 0, 2, {{1, 0}, {2, 0}})
           .Chord(1, 1, 0, 3, {{1, 0}})
           .Chord(1, 2, 0, 0, {{1, 0}}));
  EREGION r = host::MakeRegion(1, 1, 1, 2);
  FCMusicRegion region(&r);
  FCBrowserNoteEntries browser;
  EntryRecorder handler;
  // The third entry is the two-note chord at position 2; the handler deletes one of its notes and
  // then returns false.
  handler.falseAt = 3;
  handler.SetSaveFlag(true);
  // The false comes in the first cell, so no cell is counted and measure 2 is never entered.
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 0);
  EXPECT_EQ(handler.seen.size(), 3u);
  EXPECT_EQ(document().Entries(1, 1, 0)[2].noteCount, 1);  // the deletion was packed and saved
  EXPECT_EQ(document().SaveCount(1, 1, 0), 1);
  EXPECT_EQ(document().SaveCount(1, 2, 0), 0);  // no further cell
}

TEST_F(FCBrowserNoteEntriesTest, WalkReturnsThePoolsChunksWhenItEndsEarlyOrNot) {
  using NotePool = framework::detail::SmallObjectPool<sizeof(FCNote)>;
  using EntryPool = framework::detail::SmallObjectPool<sizeof(FCNoteEntry)>;
  host::DocumentBuilder builder;
  // Six cells of one two-note chord each, so the first visit to every cell deletes a note.
  builder.Staves({1, 2}).Measures(3);
  for (int staff = 1; staff <= 2; ++staff) {
    for (int measure = 1; measure <= 3; ++measure) builder.Chord(staff, measure, 0, 0, {{1, 0}, {2, 0}});
  }
  Open(builder);
  EREGION r = host::MakeRegion(1, 1, 2, 3);
  FCMusicRegion region(&r);
  FCBrowserNoteEntries browser;
  // falseAt 0 lets the walk run through; 4 stops it in the fourth cell. The second pass sees
  // one-note chords, which the handler no longer changes.
  for (int falseAt : {0, 4}) {
    EntryRecorder handler;
    handler.falseAt = falseAt;
    handler.SetSaveFlag(true);
    browser.ForEachInRegion(&handler, &region);
    EXPECT_EQ(handler.seen.size(), falseAt == 0 ? 6u : 4u);
    // No chunk stays in either pool after the walk, whether or not it ended on a false.
    EXPECT_EQ(NotePool::ChunkCount(), 0u);
    EXPECT_EQ(EntryPool::ChunkCount(), 0u);
  }
  // Every cell's deletion was packed and saved, also with the chunks reused.
  for (int staff = 1; staff <= 2; ++staff) {
    for (int measure = 1; measure <= 3; ++measure) {
      EXPECT_EQ(document().Entries(staff, measure, 0)[0].noteCount, 1);
      // The remaining note is the chord's second pitch, displacement 2, since the first was
      // deleted.
      EXPECT_EQ(document().Entries(staff, measure, 0)[0].notes[0].displacement, 2);
    }
  }
}

// Whatever an earlier entry of the walk went through, every entry is offered
// as a new entry over its record would be: one note object per note record,
// in order, none marked deleted, no articulation cache, linked to the entry
// before it in its layer. The handler changes entries in the ways plug-ins
// do, cell after cell, over chords of differing sizes.
TEST_F(FCBrowserNoteEntriesTest, EveryOfferedEntryLooksNewWhateverEarlierEntriesWentThrough) {
  using Change = void (*)(FCNoteEntry*);
  // Seven changes applied in turn; with 15 entries per walk, each change reaches entries of
  // several cells and chord sizes.
  static const Change kChanges[] = {
      [](FCNoteEntry* e) { e->DeleteNote(e->GetItemAt(0)); },
      [](FCNoteEntry* e) { e->AddNewNote(); },
      [](FCNoteEntry* e) { e->GetItemAt(0)->_MarkDeleted(); },  // packed by the browser
      [](FCNoteEntry* e) { e->_SetArticulationCache(new __FCCollection); },
      [](FCNoteEntry* e) {  // the handler takes a note out and owns it
        FCNote* taken = e->GetItemAt(0);
        e->DeleteItemAt(0);
        delete taken;
      },
      [](FCNoteEntry* e) { e->MakeRest(); },
      [](FCNoteEntry*) {},
  };
  struct Checker : FCIteratorHandler {
    int offered = 0;
    FCNoteEntry* previous = nullptr;  // the entry offered before, if of the same cell
    int previousMeasure = 0;
    bool Iterate(__FCBase* element) override {
      auto* entry = static_cast<FCNoteEntry*>(element);
      const std::string where =
          std::to_string(entry->GetMeasure()) + "@" + std::to_string(entry->GetMeasurePos());
      EXENTRY* record = entry->_GetEntryRecord();
      // An entry built now over the same frame, index and previous entry shows what a newly made
      // entry holds, so record and capacity can be compared against it.
      FCNoteEntry fresh(entry->_GetFrame(), entry->_CalcTGFIndex(), entry->GetPrevious());
      EXPECT_EQ(record, fresh._GetEntryRecord()) << where;
      EXPECT_EQ(entry->GetCount(), record->noteCount) << where;
      // Comparing capacity shows whether note storage grown or shrunk by an earlier entry's change
      // carries over to a later entry.
      EXPECT_EQ(entry->_GetCapacity(), fresh._GetCapacity()) << where;
      for (int i = 0; i < entry->GetCount(); ++i) {
        FCNote* note = entry->GetItemAt(i);
        EXPECT_EQ(note->_GetRecord(), &record->notes[i]) << where << " note " << i;
        EXPECT_EQ(note->_GetNoteIndex(), i) << where;
        EXPECT_EQ(note->GetEntry(), entry) << where;
        EXPECT_FALSE(note->_IsDeleted()) << where;
      }
      EXPECT_EQ(entry->_GetArticulationCache(), nullptr) << where;
      // Entries of one measure come in position order here: each follows
      // the one before, and the chain restarts with the cell. The entry
      // before is read only while its cell is the current one.
      if (previousMeasure != entry->GetMeasure()) previous = nullptr;
      EXPECT_EQ(entry->GetPrevious(), previous) << where;
      if (previous != nullptr) {
        EXPECT_EQ(previous->GetNext(), entry) << where;
      }
      previous = entry;
      previousMeasure = entry->GetMeasure();
      // offered counts across both walks; entry number n gets change n mod 7, e.g. the 8th entry
      // again deletes its first note.
      kChanges[offered++ % std::size(kChanges)](entry);
      return true;
    }
  };
  using Pitches = std::vector<host::Pitch>;
  // Chord sizes of 1, 3, 4 and 11 notes, mixed so that a smaller chord follows a larger one and
  // the reverse.
  const Pitches one = {{1, 0}}, three = {{1, 0}, {3, 0}, {5, 0}}, four = {{4, 0}, {2, 0}, {0, 0}, {-3, 0}};
  Pitches eleven;
  for (short d = 0; d < 11; ++d) eleven.push_back({d, 0});
  const std::vector<std::vector<Pitches>> measures = {
      {four, four, three}, {four, three, eleven}, {one, four, four, four}, {three, four, eleven, four}};
  host::DocumentBuilder builder;
  builder.Staves({1}).Measures(static_cast<int>(measures.size()));
  for (std::size_t m = 0; m < measures.size(); ++m) {
    for (std::size_t e = 0; e < measures[m].size(); ++e)
      builder.Chord(1, static_cast<int>(m + 1), 0, static_cast<std::int32_t>(e * 100), measures[m][e]);
  }
  // A rest after the last chord of measure 4 gives 3+3+4+4 chords plus one rest: 15 entries per
  // walk.
  builder.Rest(1, 4, 0, 900);
  Open(builder);
  EREGION r = host::MakeRegion(1, 1, 1, static_cast<int>(measures.size()));
  FCMusicRegion region(&r);
  FCBrowserNoteEntries browser;
  Checker checker;
  checker.SetSaveFlag(true);
  for (int walk = 0; walk < 2; ++walk) {  // the second walk sees the first walk's changes
    // Reset so that the first entry of each walk is checked for having no previous entry.
    checker.previousMeasure = 0;
    // One staff over four measures: 4 cells, each returning true.
    EXPECT_EQ(browser.ForEachInRegion(&checker, &region), 4);
  }
  EXPECT_EQ(checker.offered, 2 * 15);
}

TEST_F(FCBrowserNoteEntriesTest, WithoutTheSaveFlagChangesAreDropped) {
  Open(host::DocumentBuilder().Staves({1}).Measures(1).Chord(1, 1, 0, 0, {{1, 0}, {2, 0}}));
  EREGION r = host::MakeRegion(1, 1, 1, 1);
  FCMusicRegion region(&r);
  FCBrowserNoteEntries browser;
  EntryRecorder handler;
  // The cell is counted although nothing is written.
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 1);
  // Without the save flag no SaveTGF call is made, so the deleted note is still in the document.
  EXPECT_EQ(exports().CallCount(HostFn::SaveTGF), 0);
  EXPECT_EQ(document().Entries(1, 1, 0)[0].noteCount, 2);
}

TEST_F(FCBrowserNoteEntriesTest, CellWithNothingInTheRegionIsStillSavedAndCounted) {
  Open(host::DocumentBuilder().Staves({1}).Measures(1).Chord(1, 1, 0, 10, {{1, 0}}));
  // Positions 500 to 600 of measure 1 miss the chord at 10.
  EREGION r = host::MakeRegion(1, 1, 1, 1, 500, 600);
  FCMusicRegion region(&r);
  FCBrowserNoteEntries browser;
  EntryRecorder handler;
  handler.SetSaveFlag(true);
  // The cell is walked, counted and saved even though no entry is offered.
  EXPECT_EQ(browser.ForEachInRegion(&handler, &region), 1);
  EXPECT_TRUE(handler.seen.empty());
  EXPECT_EQ(document().SaveCount(1, 1, 0), 1);
}

TEST_F(FCBrowserNoteEntriesTest, CellListFollowsSlotsInSlotOrder) {
  Open(host::DocumentBuilder().Staves({3, 1, 2}).Measures(2));
  EREGION r = host::MakeRegion(1, 1, 3, 2);
  FCMusicRegion region(&r);
  FCCells cells;
  // A cell added before ApplyRegion is absent from the result, which holds only the region's
  // cells.
  cells.Add(new FCCell(9, 9));
  // Cells follow slot order (IDs 3, 1, 2) within each measure.
  cells.ApplyRegion(&region);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < cells.GetCount(); ++i)
    got.emplace_back(cells.GetItemAt(i)->GetMeasure(), cells.GetItemAt(i)->GetStaff());
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 3}, {1, 1}, {1, 2}, {2, 3}, {2, 1}, {2, 2}}));

  struct CountCells : FCIteratorHandler {
    int calls = 0, falseAt = 0;
    // Counts calls and returns false on the falseAt-th; 0 never stops.
    bool Iterate(__FCBase*) override { return ++calls != falseAt; }
  };
  CountCells atMeasure;
  // Measure 2 has three cells, one per slot.
  EXPECT_EQ(cells.ForEachAtMeasure(2, &atMeasure), 3);
  CountCells atStaff;
  // Staff 1 has one cell in each of the two measures.
  EXPECT_EQ(cells.ForEachAtStaff(1, &atStaff), 2);
  CountCells none;
  // No cell has staff 7, so the handler is never called and 0 is returned.
  EXPECT_EQ(cells.ForEachAtStaff(7, &none), 0);
  EXPECT_EQ(none.calls, 0);
  CountCells stopping;
  stopping.falseAt = 2;
  // The second call returns false, so only the first cell counts.
  EXPECT_EQ(cells.ForEachAtMeasure(1, &stopping), 1);
}

}  // namespace

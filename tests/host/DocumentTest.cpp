/*
 * Checks the host document model. DocumentBuilder lays entries into cells addressed by staff ID,
 * measure and layer, numbers every entry in build order and refuses shapes the document cannot
 * hold. A built document can reorder or drop staves, shrink its layers or measures, list its
 * non-empty cells in two orders and count frame saves per cell. Content follows its staff ID to a
 * new slot and is lost with its staff, measure or layer.
 */
#include <stdexcept>
#include <tuple>
#include <vector>

#include "host/api/HostApi.h"
#include "support/SessionFixture.h"

namespace {

using qxtest::EntryNumbers;

TEST(DocumentBuilderTest, ChordsAndRestsLookAsTheHostStoresThem) {
  const host::Document doc = host::DocumentBuilder()
                                 .Staves({2, 1})
                                 .Measures(2)
                                 .Chord(1, 2, 3, 0, {{4, 0}, {2, -1}, {0, 1}}, 512)
                                 .Rest(1, 2, 3, 512)
                                 .Chord(2, 1, 0, 0, {{-3, 0}})
                                 .Build();
  const std::vector<EXENTRY>& cell = doc.Entries(1, 2, 3);
  ASSERT_EQ(cell.size(), 2u);
  const EXENTRY& chord = cell[0];
  // Unary plus promotes the field to an integer, so a failure prints a number.
  EXPECT_EQ(+chord.flags, quavix::entryflag::kNoteEntry);
  ASSERT_EQ(+chord.noteCount, 3);
  const short displacements[] = {4, 2, 0}, alterations[] = {0, -1, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(+chord.notes[i].displacement, displacements[i]);
    EXPECT_EQ(+chord.notes[i].raiseLower, alterations[i]);
    EXPECT_EQ(+chord.notes[i].noteId, i + 1);
    // Each note's id, 1 to 3, also sits in its flags from bit 16 up: 1<<16, 2<<16 and 3<<16.
    EXPECT_EQ(+chord.notes[i].flags, static_cast<std::uint32_t>(i + 1) << 16);
  }
  // The last Chord argument is the duration. The Rest above takes only a position, 512, and so
  // gets the default duration.
  EXPECT_EQ(chord.duration, 512);

  const EXENTRY& rest = cell[1];
  EXPECT_EQ(+rest.flags, 0u);
  EXPECT_EQ(+rest.noteCount, 0);
  EXPECT_EQ(+rest.position, 512);
  EXPECT_EQ(rest.duration, host::kDefaultEntryDuration);

  // Every entry is numbered, each number once.
  EXPECT_EQ(EntryNumbers(cell), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(EntryNumbers(doc.Entries(2, 1, 0)), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(doc.NextEntryNumber(), 4u);
  EXPECT_EQ(doc.EntryCount(), 3u);
}

TEST(DocumentBuilderTest, RefusesWhatTheDocumentCannotHold) {
  const auto base = [] { return host::DocumentBuilder().Staves({1}).Measures(2); };
  // Duplicate staff IDs, staff ID 0, a negative measure count, zero layers and layer 4 are
  // invalid. Cells outside the shape, such as layer 4 or measure 0, throw out_of_range, and a
  // chord needs 1 to 12 notes.
  EXPECT_THROW(host::DocumentBuilder().Staves({1, 2, 1}), std::invalid_argument);
  EXPECT_THROW(host::DocumentBuilder().Staves({0}), std::invalid_argument);
  EXPECT_THROW(host::DocumentBuilder().Measures(-1), std::invalid_argument);
  EXPECT_THROW(host::DocumentBuilder().MaxLayers(0), std::invalid_argument);
  EXPECT_THROW(host::DocumentBuilder().HideLayer(4), std::invalid_argument);
  EXPECT_THROW(base().Rest(2, 1, 0, 0), std::out_of_range);  // no staff 2
  EXPECT_THROW(base().Rest(1, 3, 0, 0), std::out_of_range);
  EXPECT_THROW(base().Rest(1, 1, 4, 0), std::out_of_range);
  EXPECT_THROW(base().Chord(1, 1, 0, 0, {}), std::invalid_argument);
  EXPECT_THROW(base().Chord(1, 1, 0, 0, std::vector<host::Pitch>(13, {0, 0})), std::invalid_argument);
  EXPECT_THROW(base().Build().Entries(1, 0, 0), std::out_of_range);
}

TEST(DocumentTest, ContentBelongsToStaffIdsAndGoesWithItsStaffMeasureOrLayer) {
  host::Document doc = host::DocumentBuilder()
                           .Staves({1, 2, 3})
                           .Measures(3)
                           .Rest(1, 1, 0, 0)
                           .Rest(2, 3, 0, 0)
                           .Rest(3, 1, 3, 0)
                           .Build();
  doc.SetStaves({3, 1});  // reordered, staff 2 gone
  // Slots count from 1 in the new order: staff 3 is in slot 1, staff 1 is in slot 2, and a staff
  // not listed has slot 0.
  EXPECT_EQ(doc.StaffAtSlot(1), 3);
  EXPECT_EQ(doc.SlotOfStaff(1), 2);
  EXPECT_EQ(doc.SlotOfStaff(2), 0);
  EXPECT_EQ(doc.Entries(1, 1, 0).size(), 1u);

  doc.SetStaves({3, 1, 2});  // staff 2 is back, without its old content
  EXPECT_TRUE(doc.Entries(2, 3, 0).empty());
  doc.SetMaxLayers(3);
  // Going down to three layers drops layer 3, and raising the count again does not bring its rest
  // back.
  doc.SetMaxLayers(4);
  EXPECT_TRUE(doc.Entries(3, 1, 3).empty());
  doc.SetMeasureCount(0);
  EXPECT_EQ(doc.EntryCount(), 0u);
}

// Walks over what a document holds go in score order: by slot, not by
// staff ID, and past every cell that holds nothing.
TEST(DocumentTest, CellsWithEntriesComeInSlotOrder) {
  host::Document doc = host::DocumentBuilder()
                           .Staves({3, 1, 2})
                           .Measures(3)
                           .Rest(1, 2, 0, 0)
                           .Rest(3, 3, 1, 0)
                           .Rest(3, 1, 2, 0)
                           .Rest(2, 2, 0, 0)
                           .Build();
  // Saving an empty frame for staff 2, measure 2, layer 0 takes that cell out of the walks below.
  doc.StoreFrame(2, 2, 0, nullptr, 0, nullptr, 0);  // saved empty: no longer holds entries
  using Order = host::Document::CellOrder;
  const struct {
    Order order;
    std::vector<std::tuple<int, int, int>> cells;  // staff ID, measure, layer
  } cases[] = {
      {Order::kMeasureFirst, {{3, 1, 2}, {1, 2, 0}, {3, 3, 1}}},
      {Order::kSlotFirst, {{3, 1, 2}, {3, 3, 1}, {1, 2, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<std::tuple<int, int, int>> cells;
    for (const auto& [staffId, measure, layer] : doc.CellsWithEntries(c.order))
      cells.emplace_back(staffId, measure, layer);
    EXPECT_EQ(cells, c.cells);
  }
}

// A document that does not count saves per cell (one read from a score)
// keeps nothing of a cell saved empty, which a walk over a large sparse
// score does millions of times; an edit still puts the cell back.
TEST(DocumentTest, SavesAreCountedPerCellOnlyWhenAsked) {
  host::Document doc = host::DocumentBuilder().Staves({1}).Measures(2).Rest(1, 1, 0, 0).Build();
  // Measure 2 never held entries, yet its count can be read and is 0, because counting is on.
  EXPECT_EQ(doc.SaveCount(1, 2, 0), 0);  // the builder's documents count them
  doc.CountSavesPerCell(false);
  EXPECT_THROW(doc.SaveCount(1, 1, 0), std::logic_error);
  doc.BeginEdit();
  EXPECT_TRUE(doc.StoreFrame(1, 1, 0, nullptr, 0, nullptr, 0));
  EXPECT_TRUE(doc.StoreFrame(1, 2, 3, nullptr, 0, nullptr, 0));
  // Both saves emptied their cells, so the walk below finds nothing, while the total still counts
  // 2.
  EXPECT_EQ(doc.TotalSaveCount(), 2);
  EXPECT_TRUE(doc.CellsWithEntries(host::Document::CellOrder::kSlotFirst).empty());
  EXPECT_TRUE(doc.CancelEdit());
  // The cancel brings the rest back with its original entry number 1, and the cell that was never
  // filled stays empty.
  ASSERT_EQ(doc.Entries(1, 1, 0).size(), 1u);
  EXPECT_EQ(doc.Entries(1, 1, 0)[0].entryNumber, 1u);
  EXPECT_TRUE(doc.Entries(1, 2, 3).empty());
}

}  // namespace

/*
 * Checks which edits to a small score ChangesOutsideRegion reports as lying outside a region, and
 * how many entries ChangedEntries counts as changed. Score builds the score, Edit wraps a change
 * to one cell's entry list into a callable, and Store writes that list back. Each case edits its
 * own copy of one unchanged score. The entries are numbered in build order: staff 4 measure 1
 * holds entries 1 to 3, measure 2 holds 4 to 6, and staff 9 holds 7 to 9 and 10 to 12, which is
 * the numbering the expected lines use.
 */
#include "host/validate/RegionCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/document/DocumentBuilder.h"

namespace {

using host::Document;
using host::validate::ChangedEntries;
using host::validate::ChangesOutsideRegion;

// Staves 4 and 9 in slots 1 and 2, two measures; each cell of layer 1 holds
// a chord at 0, a rest at 1024 and a note at 2048.
Document Score() {
  host::DocumentBuilder builder;
  builder.Staves({4, 9}).Measures(2);
  for (int staff : {4, 9}) {
    for (int measure : {1, 2}) {
      // The pairs are displacement and raise/lower, which a report prints as "4+1". The 0 after
      // the measure selects the layer that reports call layer 1.
      builder.Chord(staff, measure, 0, 0, {{0, 0}, {2, 0}, {4, 1}}).Rest(staff, measure, 0, 1024).Chord(staff, measure, 0, 2048, {{7, 0}});
    }
  }
  return builder.Build();
}

void Store(Document& document, int staff, int measure, const std::vector<EXENTRY>& entries) {
  // Replaces the whole entry list of the cell's first layer with the vector given, so an edit that
  // removes an entry shrinks the cell.
  document.StoreFrame(staff, measure, 0, entries.data(), static_cast<int>(entries.size()), nullptr, 0);
}

// Changes one cell's entries with the edit given.
std::function<void(Document&)> Edit(int staff, int measure, std::function<void(std::vector<EXENTRY>&)> edit) {
  // Captures by value, so the callable can run after the arguments are gone. It reads one cell,
  // edits the copy and stores it back, so no other cell is touched.
  return [=](Document& document) {
    std::vector<EXENTRY> entries = document.Entries(staff, measure, 0);
    edit(entries);
    Store(document, staff, measure, entries);
  };
}

TEST(RegionCheckTest, OnlyChangesToTheMusicOutsideTheRegionAreReported) {
  // Slot 2 (staff 9), measure 1 from position 1024 to measure 2 at 1024.
  const EREGION region = host::MakeRegion(2, 1, 2, 2, 1024, 1024);
  struct Case {
    const char* what;
    std::function<void(Document&)> change;
    std::string expected;  // the one line reported; empty: none
    int changed;           // entries changed anywhere
  };
  // A rest moved from 1024 to 1536 is reported as added at 1536, because its old place was inside
  // the region. The placeholder case changes an entry on an outside staff yet is reported nowhere
  // and counted as zero changes.
  const Case cases[] = {
      {"a note inside", Edit(9, 1, [](auto& e) { e[2].notes[0].displacement = 0; }), "", 1},
      {"the last entry inside, at the end position", Edit(9, 2, [](auto& e) { e[1].duration = 512; }), "", 1},
      {"a note on a staff outside", Edit(4, 2, [](auto& e) { e[0].notes[1].raiseLower = -1; }),
       "measure 2, staff 4 (slot 1), layer 1: entry 4 at position 0 (notes 0 2 4+1, duration 256) became entry 4 at "
       "position 0 (notes 0 2-1 4+1, duration 256)", 1},
      {"before the start position", Edit(9, 1, [](auto& e) { e[0].notes[0].displacement = -7; }),
       "measure 1, staff 9 (slot 2), layer 1: entry 7 at position 0 (notes 0 2 4+1, duration 256) became entry 7 at "
       "position 0 (notes -7 2 4+1, duration 256)", 1},
      {"after the end position, removed", Edit(9, 2, [](auto& e) { e.pop_back(); }),
       "measure 2, staff 9 (slot 2), layer 1: entry 12 at position 2048 (notes 7, duration 256) was removed", 1},
      {"moved out of the region", Edit(9, 2, [](auto& e) { e[1].position = 1536; }),
       "measure 2, staff 9 (slot 2), layer 1: entry 11 at position 1536 (rest, duration 256) was added", 1},
      {"a rest given a placeholder note record by the clean-up",
       Edit(4, 1, [](auto& e) {
         // Marks the entry the way the clean-up does, with a flagged placeholder note record,
         // rather than as a real change.
         e[1].flags |= quavix::entryflag::kPlaceholderNote;
         e[1].noteCount = 1;
         e[1].notes[0].flags = quavix::noteflag::kCreated;
       }),
       "", 0},
      {"a rest turned into a note", Edit(4, 1, [](auto& e) { e[1].flags |= quavix::entryflag::kNoteEntry; }),
       "measure 1, staff 4 (slot 1), layer 1: entry 2 at position 1024 (rest, duration 256) became entry 2 at "
       "position 1024 (notes, duration 256)", 1},
  };
  const Document before = Score();
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so edits never add up across cases.
    Document after = before;
    c.change(after);
    const std::vector<std::string> changes = ChangesOutsideRegion(before, after, region);
    if (c.expected.empty()) {
      // On failure, prints the first unexpected line.
      EXPECT_TRUE(changes.empty()) << c.what << ": " << (changes.empty() ? "" : changes[0]);
    } else {
      EXPECT_EQ(changes, std::vector<std::string>{c.expected}) << c.what;
    }
    // The count covers the whole document and ignores the region.
    EXPECT_EQ(ChangedEntries(before, after), c.changed) << c.what;
  }
}

TEST(RegionCheckTest, AReversedRegionHoldsNothingAndManyChangesAreCounted) {
  const Document before = Score();
  Document after = before;
  for (int staff : {4, 9}) {
    for (int measure : {1, 2}) Edit(staff, measure, [](auto& e) { e[0].notes[0].displacement = 1; })(after);
  }
  // The start measure 2 lies after the end measure 1, so the region holds nothing and all four
  // edited cells are outside it.
  const EREGION reversed = host::MakeRegion(2, 2, 1, 1);
  EXPECT_EQ(ChangesOutsideRegion(before, after, reversed).size(), 4u);
  // With a limit of 2, two cells are listed and a third line sums up the other 2 of the 4.
  const std::vector<std::string> limited = ChangesOutsideRegion(before, after, reversed, 2);
  ASSERT_EQ(limited.size(), 3u);
  EXPECT_EQ(limited[2], "and 2 more cells changed outside the region");
  // A region spanning the whole document leaves nothing outside it.
  EXPECT_TRUE(ChangesOutsideRegion(before, after, before.WholeDocument()).empty());
  EXPECT_EQ(ChangedEntries(before, after), 4);
}

}  // namespace

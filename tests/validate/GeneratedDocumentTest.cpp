/*
 * Checks the host's generator of test documents and regions. The seed alone must decide the
 * result. Across seeds, the documents must be well formed and together hold rests, empty frames,
 * tuplets, every chord size and entries on hidden layers. Options for odd records and 40 layers
 * must still give legal documents. Each region kind must be what it says, and InRegion must follow
 * its position rule. ForEachCell walks every slot, measure and layer for all of these checks.
 */
#include "host/validate/GeneratedDocument.h"

#include <gtest/gtest.h>

#include "host/document/DocumentBuilder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

using host::Document;
using host::validate::DocumentOptions;
using host::validate::GenerateDocument;
using host::validate::GenerateRegion;
using host::validate::InRegion;
using host::validate::RegionKind;

// Calls visit(slot, staffId, measure, layer, entries, tuplets) for every cell.
template <typename Visit>
void ForEachCell(const Document& document, Visit visit) {
  // Slots count from 1 and layers from 0, and cells are looked up by staff ID, not by slot.
  for (int slot = 1; slot <= document.StaffCount(); ++slot) {
    const int staffId = document.StaffAtSlot(slot);
    for (int measure = 1; measure <= document.MeasureCount(); ++measure) {
      for (int layer = 0; layer < document.MaxLayers(); ++layer) {
        visit(slot, staffId, measure, layer, document.Entries(staffId, measure, layer),
              document.Tuplets(staffId, measure, layer));
      }
    }
  }
}

// Compares shape, staff order, layer visibility and entry bytes. For tuplets only the counts are
// compared, not their contents.
bool SameDocument(const Document& a, const Document& b) {
  if (a.StaffCount() != b.StaffCount() || a.MeasureCount() != b.MeasureCount() || a.MaxLayers() != b.MaxLayers())
    return false;
  for (int slot = 1; slot <= a.StaffCount(); ++slot) {
    if (a.StaffAtSlot(slot) != b.StaffAtSlot(slot)) return false;
  }
  bool same = true;
  ForEachCell(a, [&](int, int staffId, int measure, int layer, const std::vector<EXENTRY>& entries,
                     const std::vector<EXTUPLET>& tuplets) {
    // Visibility is compared per layer in every cell; once same is false, the later comparisons
    // are skipped.
    same = same && a.IsLayerShown(layer) == b.IsLayerShown(layer);
    const auto& other = b.Entries(staffId, measure, layer);
    // memcmp is skipped on empty vectors, whose data() may be null.
    same = same && other.size() == entries.size() && b.Tuplets(staffId, measure, layer).size() == tuplets.size() &&
           (entries.empty() || std::memcmp(other.data(), entries.data(), entries.size() * sizeof(EXENTRY)) == 0);
  });
  return same;
}

TEST(GeneratedDocumentTest, TheSeedAloneDecidesTheDocumentAndTheRegion) {
  const auto first = GenerateDocument(42), again = GenerateDocument(42), other = GenerateDocument(43);
  EXPECT_TRUE(SameDocument(first.document, again.document));
  EXPECT_EQ(first.description, again.description);
  // Seed 43 only needs to differ from 42 in the document or in the description; either one is
  // enough.
  EXPECT_FALSE(SameDocument(first.document, other.document) && first.description == other.description);
  const EREGION a = GenerateRegion(first.document, RegionKind::kPartial, 7);
  // A second call with the same document, kind and seed must give a byte-identical region.
  const EREGION b = GenerateRegion(first.document, RegionKind::kPartial, 7);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Over many seeds, every document is well formed (entries in time order
// within their measure, tuplets on entries flagged as such, IDs rising with
// the slots with a gap, layer 1 shown and another hidden), and together
// they hold everything a plug-in must cope with.
TEST(GeneratedDocumentTest, DocumentsHoldWhatAPlugInMustCopeWith) {
  std::set<int> chordSizes;
  int rests = 0, emptyFrames = 0, tuplets = 0, hiddenFrames = 0;
  // Forty seeds; the counts collected below are totals over all of them.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Document document = GenerateDocument(seed).document;
    std::vector<int> ids;
    for (int slot = 1; slot <= document.StaffCount(); ++slot) ids.push_back(document.StaffAtSlot(slot));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << seed;
    // Fewer IDs than the span they cover means at least one gap: IDs 1, 2, 4 are three against a
    // span of four.
    EXPECT_LT(ids.size(), static_cast<std::size_t>(ids.back() - ids.front() + 1)) << seed << ": contiguous IDs";
    // Layer index 0 is the layer the comment above calls layer 1.
    EXPECT_TRUE(document.IsLayerShown(0)) << seed;
    int hiddenLayers = 0;
    for (int layer = 0; layer < document.MaxLayers(); ++layer) hiddenLayers += document.IsLayerShown(layer) ? 0 : 1;
    EXPECT_GE(hiddenLayers, 1) << seed;

    ForEachCell(document, [&](int, int, int, int layer, const std::vector<EXENTRY>& entries,
                              const std::vector<EXTUPLET>& cellTuplets) {
      emptyFrames += entries.empty() ? 1 : 0;
      // Only hidden layers that hold entries count, since an empty hidden layer tests nothing.
      hiddenFrames += !entries.empty() && !document.IsLayerShown(layer) ? 1 : 0;
      std::int32_t end = 0;
      for (const EXENTRY& entry : entries) {
        // Each entry starts no earlier than the previous one ends, so entries never overlap.
        EXPECT_GE(entry.position, end) << seed;
        end = entry.position + entry.duration;
        // An entry without the note flag is a rest and must carry no notes.
        if ((entry.flags & quavix::entryflag::kNoteEntry) == 0) {
          ++rests;
          EXPECT_EQ(entry.noteCount, 0);
        } else {
          chordSizes.insert(entry.noteCount);
        }
      }
      EXPECT_LE(end, host::validate::kMeasureLength) << seed;
      for (const EXTUPLET& tuplet : cellTuplets) {
        ++tuplets;
        // Inside the lambda a failed ASSERT returns only from this cell's visit, not from the
        // test.
        ASSERT_LT(tuplet.entryIndex, static_cast<int>(entries.size()));
        EXPECT_NE(entries[static_cast<std::size_t>(tuplet.entryIndex)].flags & quavix::entryflag::kTuplet, 0u);
        EXPECT_EQ(tuplet.definition.words[0], 3u);
        EXPECT_EQ(tuplet.definition.words[1], 2u);
      }
    });
  }
  // Twelve distinct note counts must occur among the note entries of the forty documents.
  EXPECT_EQ(chordSizes.size(), 12u);
  EXPECT_GT(rests, 0);
  EXPECT_GT(emptyFrames, 0);
  EXPECT_GT(tuplets, 0);
  EXPECT_GT(hiddenFrames, 0);  // hidden layers hold entries a plug-in must leave alone
}

TEST(GeneratedDocumentTest, OddRecordsAndManyLayersAreStillLegal) {
  DocumentOptions options;
  options.oddRecords = true;
  options.maxLayers = 40;
  int outOfOrder = 0, farNumbers = 0, twelveNotes = 0, filledHighLayers = 0;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const Document document = GenerateDocument(seed, options).document;
    EXPECT_EQ(document.MaxLayers(), 40);
    std::set<std::uint32_t> numbers;
    // The set of entry numbers is per document, so a number may repeat only across documents.
    ForEachCell(document, [&](int, int, int, int layer, const std::vector<EXENTRY>& entries, const std::vector<EXTUPLET>&) {
      // Layer index 4 and above lies past the four layers of the default documents above.
      filledHighLayers += layer >= 4 && !entries.empty() ? 1 : 0;
      for (const EXENTRY& entry : entries) {
        EXPECT_TRUE(numbers.insert(entry.entryNumber).second) << "entry numbers are unique";
        // Counts entries numbered at or above 0x40000000.
        farNumbers += entry.entryNumber >= 0x40000000u ? 1 : 0;
        twelveNotes += entry.noteCount == 12 ? 1 : 0;
        std::set<int> ids;
        for (int i = 0; i < entry.noteCount; ++i) {
          EXPECT_TRUE(ids.insert(entry.notes[i].noteId).second) << "note IDs are unique within the entry";
          // Each note's flags must equal quavix::NoteIdBits of its own ID.
          EXPECT_EQ(entry.notes[i].flags, quavix::NoteIdBits(entry.notes[i].noteId));
          // Notes not ordered by displacement must occur somewhere, so plug-ins meet them.
          if (i > 0 && entry.notes[i].displacement < entry.notes[i - 1].displacement) ++outOfOrder;
        }
      }
    });
  }
  EXPECT_GT(outOfOrder, 0);
  EXPECT_GT(farNumbers, 0);
  EXPECT_GT(twelveNotes, 0);
  EXPECT_GT(filledHighLayers, 0);
}

// Each kind of region, over many seeds and documents, is what it says.
TEST(GeneratedDocumentTest, RegionsAreWholePartialEmptyReversedOrOneCell) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    const Document document = GenerateDocument(seed).document;
    // Returns the number of entries inside the region, and the number of all entries in the
    // document.
    const auto entriesInside = [&document](const EREGION& region) {
      int inside = 0, all = 0;
      ForEachCell(document, [&](int slot, int, int measure, int, const std::vector<EXENTRY>& entries,
                                const std::vector<EXTUPLET>&) {
        for (const EXENTRY& entry : entries) {
          ++all;
          inside += InRegion(region, slot, measure, entry.position) ? 1 : 0;
        }
      });
      return std::make_pair(inside, all);
    };
    const EREGION whole = GenerateRegion(document, RegionKind::kWhole, seed);
    // The whole region must hold every entry.
    EXPECT_EQ(entriesInside(whole).first, entriesInside(whole).second);

    const EREGION partial = GenerateRegion(document, RegionKind::kPartial, seed);
    EXPECT_GE(partial.startSlot, 1);
    EXPECT_LE(partial.startSlot, partial.endSlot);
    EXPECT_LE(partial.endSlot, document.StaffCount());
    EXPECT_LE(partial.startMeasure, partial.endMeasure);
    // The end position lies inside the last measure, so that measure is cut.
    EXPECT_LT(partial.endPosition, host::validate::kMeasureLength);  // cut in its last measure
    // Start and end positions are ordered only when both fall in the same measure.
    if (partial.startMeasure == partial.endMeasure) {
      EXPECT_LE(partial.startPosition, partial.endPosition);
    }

    for (RegionKind nothing : {RegionKind::kEmpty, RegionKind::kReversed}) {
      const EREGION region = GenerateRegion(document, nothing, seed);
      EXPECT_EQ(entriesInside(region).first, 0) << seed << " " << host::validate::DescribeRegion(region);
    }
    const EREGION reversed = GenerateRegion(document, RegionKind::kReversed, seed);
    // The description of a reversed region must say so.
    EXPECT_NE(host::validate::DescribeRegion(reversed).find("(reversed)"), std::string::npos);

    const EREGION cell = GenerateRegion(document, RegionKind::kCell, seed);
    // The one-cell region is the last slot in the last measure.
    EXPECT_EQ(cell.startSlot, document.StaffCount());
    EXPECT_EQ(cell.endSlot, cell.startSlot);
    EXPECT_EQ(cell.startMeasure, document.MeasureCount());
    EXPECT_EQ(cell.endMeasure, cell.startMeasure);
    EXPECT_LE(cell.startPosition, cell.endPosition);
  }
}

TEST(GeneratedDocumentTest, InRegionFollowsThePositionRuleOfTheEndMeasuresOnly) {
  // Slots 2 to 4 and measures 3 to 5, starting at position 512 in measure 3 and ending at 1024 in
  // measure 5.
  const EREGION region = host::MakeRegion(2, 3, 4, 5, 512, 1024);
  struct Case {
    int slot, measure;
    std::int32_t position;
    bool inside;
  };
  const Case cases[] = {
      {2, 3, 512, true},   {2, 3, 511, false},  // the start position holds in the first measure only
      {3, 4, 0, true},     {3, 4, 4000, true},  // measures between are whole
      {4, 5, 1024, true},  {4, 5, 1025, false},  // the end position holds in the last measure
      {1, 4, 0, false},    {5, 4, 0, false},    // slots outside
      {3, 2, 2000, false}, {3, 6, 0, false},    // measures outside
  };
  for (const Case& c : cases) {
    // Slot 3, measure 4, position 4000 is inside, although it is past the end position, because
    // only the end measures apply positions.
    EXPECT_EQ(InRegion(region, c.slot, c.measure, c.position), c.inside) << c.slot << "/" << c.measure << "/" << c.position;
  }
  EXPECT_FALSE(InRegion(EREGION{}, 1, 1, 0));  // the zero record holds nothing
}

}  // namespace

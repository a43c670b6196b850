#include "framework/notes/FCNoteEntryLayer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "framework/collections/FCCollection.h"
#include "framework/regions/FCMusicRegion.h"
#include "host/document/RecordStore.h"
#include "host/document/Session.h"
#include "interface/MeasureRecords.h"
#include "interface/RecordTags.h"
#include "support/HostFixture.h"

namespace {

using host::HostFn;

// Staves 5 and 2 (slots 1 and 2), six measures; staff 2 has one or two
// entries in measures 4 to 6 of layer 0.
host::DocumentBuilder SixMeasures() {
  return host::DocumentBuilder()
      .Staves({5, 2})
      .Measures(6)
      .Chord(2, 4, 0, 0, {{0, 0}, {4, 0}})
      .Rest(2, 4, 0, 1024, 1024)
      .Chord(2, 5, 0, 0, {{1, 1}}, 2048)
      .Chord(2, 6, 0, 512, {{2, 0}, {5, -1}});
}

std::vector<std::int32_t> Positions(const FCNoteEntryLayer& layer) {
  std::vector<std::int32_t> positions;
  for (int i = 0; i < layer.GetCount(); ++i) positions.push_back(layer.GetItemAt(i)->GetMeasurePos());
  return positions;
}

std::vector<short> Displacements(const std::vector<EXENTRY>& entries) {
  std::vector<short> displacements;
  for (const EXENTRY& entry : entries) {
    if ((entry.flags & quavix::entryflag::kNoteEntry) == 0) continue;
    for (int n = 0; n < entry.noteCount; ++n) displacements.push_back(entry.notes[n].displacement);
  }
  return displacements;
}

class FCNoteEntryLayerTest : public qxtest::HostTest {
 protected:
  host::Session& hostSession() { return host::Session::Current(); }
  // Measure records 1..count, as a document has them.
  void AddMeasureRecords(int count) {
    for (int m = 1; m <= count; ++m) {
      document().Records().Put(quavix::kMeasureTag, host::NumberedKey(static_cast<std::uint16_t>(m)),
                               std::string(sizeof(EDTMeasure), '\0'));
    }
  }
};

TEST_F(FCNoteEntryLayerTest, EntriesOfAllMeasuresFormOneChain) {
  Open(SixMeasures());
  FCNoteEntryLayer layer(0, 2, 4, 6);
  ASSERT_TRUE(layer.Load());
  EXPECT_EQ(hostSession().LentFrameCount(), 3);
  EXPECT_EQ(layer._GetFrameCount(), 3);
  EXPECT_EQ(Positions(layer), (std::vector<std::int32_t>{0, 1024, 0, 512}));
  EXPECT_EQ(layer.GetItemAt(2)->GetPrevious(), layer.GetItemAt(1));  // measure 5 follows measure 4
  EXPECT_EQ(layer.GetItemAt(1)->GetNext(), layer.GetItemAt(2));
  EXPECT_EQ(layer.GetItemAt(0)->GetPrevious(), nullptr);
  EXPECT_EQ(layer.GetItemAt(3)->GetNext(), nullptr);
  EXPECT_EQ(layer.GetItemAt(3)->GetMeasure(), 6);
  EXPECT_EQ(layer.GetItemAt(3)->GetStaff(), 2);  // the frame's staff: slot 2
  EXPECT_EQ(layer.ClassName(), std::string("FCNoteEntryLayer"));

  // A reload gives the frames back first.
  ASSERT_TRUE(layer.Load());
  EXPECT_EQ(hostSession().LentFrameCount(), 3);
  EXPECT_EQ(exports().CallCount(HostFn::FreeTGF), 3);
}

TEST_F(FCNoteEntryLayerTest, LoadsFailClean) {
  struct Case {
    const char* what;
    short start, end;
    int failingLoad;  // 0: none
    int refusedLoads;
  };
  const Case cases[] = {
      {"end before start", 5, 4, 0, 0},
      {"a measure past the document", 5, 7, 0, 1},
      {"the host refuses the second frame", 4, 6, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(SixMeasures());
    exports().Reset();
    if (c.failingLoad != 0) exports().FailNthCall(HostFn::LoadTGF, c.failingLoad);
    FCNoteEntryLayer layer(0, 2, c.start, c.end);
    EXPECT_FALSE(layer.Load());
    EXPECT_EQ(layer.GetCount(), 0);
    EXPECT_EQ(layer._GetFrameCount(), 0);
    EXPECT_EQ(hostSession().LentFrameCount(), 0);
    // Every frame lent was given back once.
    EXPECT_EQ(exports().CallCount(HostFn::FreeTGF), exports().CallCount(HostFn::LoadTGF) - c.refusedLoads);
  }
}

TEST_F(FCNoteEntryLayerTest, HiddenLayersAreNotLoadedUnlessAskedFor) {
  Open(SixMeasures().HideLayer(0));
  FCNoteEntryLayer layer(0, 2, 4, 6);
  ASSERT_TRUE(layer.Load());
  EXPECT_EQ(layer.GetCount(), 0);
  EXPECT_EQ(layer._GetFrameCount(), 3);
  EXPECT_EQ(layer.CalcFrameDuration(4), 0);  // no frame to ask about
  layer.SetOnlyShown(false);
  ASSERT_TRUE(layer.Load());
  EXPECT_EQ(layer.GetCount(), 4);
}

TEST_F(FCNoteEntryLayerTest, ToTheEndMeansTheLastMeasureRecord) {
  Open(SixMeasures());
  AddMeasureRecords(6);
  FCNoteEntryLayer layer(0, 2, 4, -1);
  EXPECT_EQ(layer.GetEndMeasure(), 6);
  ASSERT_TRUE(layer.Load());
  EXPECT_EQ(layer.GetCount(), 4);
}

TEST_F(FCNoteEntryLayerTest, FrameDurationsComeFromTheHost) {
  Open(SixMeasures());
  FCNoteEntryLayer layer(0, 2, 4, 6);
  ASSERT_TRUE(layer.Load());
  EXPECT_EQ(layer.CalcFrameDuration(4), 2048);  // the rest ends at 2048
  EXPECT_EQ(layer.CalcFrameDuration(5), 2048);
  EXPECT_EQ(layer.CalcFrameDuration(6), 512 + host::kDefaultEntryDuration);
  EXPECT_EQ(layer.CalcFrameDuration(3), 0);
  EXPECT_EQ(layer.CalcFrameDuration(7), 0);
}

class StopAt : public FCIteratorHandler {
 public:
  explicit StopAt(int stop) : stop_(stop) {}
  bool Iterate(__FCBase* element) override {
    seen.push_back(static_cast<FCNoteEntry*>(element)->GetMeasurePos());
    return static_cast<int>(seen.size()) != stop_;
  }
  std::vector<std::int32_t> seen;

 private:
  int stop_;
};

TEST_F(FCNoteEntryLayerTest, ForEachInRegionHandsOverTheEntriesInsideTheRegion) {
  Open(SixMeasures());
  FCNoteEntryLayer layer(0, 2, 4, 6);
  ASSERT_TRUE(layer.Load());
  FCMusicRegion region;
  region.SetStartSlot(2);
  region.SetEndSlot(2);
  region.SetStartMeasure(4);
  region.SetEndMeasure(6);
  region.SetStartMeasurePos(512);  // leaves out the chord at 0 of measure 4
  region.SetEndMeasurePos(256);    // and the chord at 512 of measure 6
  StopAt all(0);
  EXPECT_EQ(layer.ForEachInRegion(&all, &region), 2);
  EXPECT_EQ(all.seen, (std::vector<std::int32_t>{1024, 0}));
  StopAt first(1);
  EXPECT_EQ(layer.ForEachInRegion(&first, &region), 0);  // false stops at once, uncounted
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(exports().CallCount(HostFn::SaveTGF), 0);
}

// The layer judges its entries by its own staff ID; a frame's staff field
// holds the slot it was loaded with, which need not be the ID.
TEST_F(FCNoteEntryLayerTest, ForEachInRegionJudgesTheLayersStaffByItsID) {
  Open(host::DocumentBuilder()
           .Staves({2, 5, 1})
           .Measures(1)
           .Chord(2, 1, 0, 0, {{0, 0}})
           .Chord(5, 1, 0, 0, {{1, 0}})
           .Chord(1, 1, 0, 0, {{2, 0}}));
  FCMusicRegion region;  // slots 1 and 2: staff IDs 2 to 5
  region.SetStartSlot(1);
  region.SetEndSlot(2);
  region.SetStartMeasure(1);
  region.SetEndMeasure(1);
  struct Case {
    short staffId;
    int handled;
  };
  const Case cases[] = {{2, 1}, {5, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.staffId);
    FCNoteEntryLayer layer(0, c.staffId, 1, 1);
    ASSERT_TRUE(layer.Load());
    ASSERT_EQ(layer.GetCount(), 1);
    StopAt all(0);
    EXPECT_EQ(layer.ForEachInRegion(&all, &region), c.handled);
  }
}

// A save the host refuses leaves the layer's entries as they were: the
// frame is not reloaded from the cell the host still holds, and the next
// save stores the clone.
TEST_F(FCNoteEntryLayerTest, ARefusedSaveKeepsTheLayersEntriesForTheNextSave) {
  Open(SixMeasures()
           .Chord(5, 1, 1, 0, {{10, 0}}, 256)
           .Chord(5, 1, 1, 256, {{11, 0}}, 256)
           .Chord(5, 1, 1, 512, {{12, 0}}, 256));
  FCNoteEntryLayer layer(0, 2, 4, 6);
  std::unique_ptr<FCNoteEntryLayer> clone(layer.CreateCloneEntries(1, 5, 1));
  ASSERT_EQ(clone->GetCount(), 4);
  exports().FailNthCall(HostFn::SaveTGF, 1);
  EXPECT_FALSE(clone->Save());
  ASSERT_EQ(clone->GetCount(), 4);
  EXPECT_EQ(clone->GetItemAt(0)->_GetFrame(), clone->_GetFrame(1)) << "not reloaded";
  EXPECT_EQ(clone->GetItemAt(0)->GetItemAt(0)->GetDisplacement(), 0);
  EXPECT_EQ(clone->GetItemAt(0)->GetItemAt(1)->GetDisplacement(), 4);
  EXPECT_EQ(clone->GetItemAt(1)->GetCount(), 0) << "the rest";
  EXPECT_EQ(Displacements(document().Entries(5, 1, 1)), (std::vector<short>{10, 11, 12}));

  ASSERT_TRUE(clone->Save());
  EXPECT_EQ(Displacements(document().Entries(5, 1, 1)), (std::vector<short>{0, 4}));
  EXPECT_NE(clone->GetItemAt(0)->GetEntryNumber(), 0u);
  clone.reset();
  EXPECT_EQ(hostSession().LentFrameCount(), 0);
}

TEST_F(FCNoteEntryLayerTest, ACloneCopiesTheStoredEntriesToAnotherPlace) {
  Open(SixMeasures());
  FCNoteEntryLayer layer(0, 2, 4, 6);
  ASSERT_TRUE(layer.Load());
  layer.GetItemAt(0)->GetItemAt(0)->SetDisplacement(-20);  // not saved: not copied
  std::unique_ptr<FCNoteEntryLayer> clone(layer.CreateCloneEntries(1, 5, 1));
  EXPECT_EQ(clone->GetLayer(), 1);
  EXPECT_EQ(clone->GetStaff(), 5);
  EXPECT_EQ(clone->GetStartMeasure(), 1);
  EXPECT_EQ(clone->GetEndMeasure(), 3);
  ASSERT_EQ(clone->GetCount(), 4);
  EXPECT_EQ(clone->GetItemAt(0)->GetItemAt(0)->GetDisplacement(), 0);
  EXPECT_EQ(clone->GetItemAt(0)->GetEntryNumber(), 0u);  // new entries, not yet numbered
  ASSERT_TRUE(clone->Save());
  EXPECT_EQ(Displacements(document().Entries(5, 1, 1)), (std::vector<short>{0, 4}));
  EXPECT_EQ(Displacements(document().Entries(5, 3, 1)), (std::vector<short>{2, 5}));
  // The saved entries were numbered; the clone's entries and notes see the
  // records as the host now stores them.
  const std::uint32_t number = document().Entries(5, 1, 1)[0].entryNumber;
  EXPECT_NE(number, 0u);
  EXPECT_EQ(clone->GetItemAt(0)->GetEntryNumber(), number);
  clone->GetItemAt(3)->GetItemAt(1)->SetDisplacement(9);
  ASSERT_TRUE(clone->Save());
  EXPECT_EQ(Displacements(document().Entries(5, 3, 1)), (std::vector<short>{2, 9}));
  EXPECT_EQ(hostSession().LentFrameCount(), 6);  // three each: nothing leaked, nothing freed twice
}

TEST_F(FCNoteEntryLayerTest, AFailedCloneHoldsNothing) {
  struct Case {
    const char* what;
    short startMeasure;
    int failingLoad;
  };
  // Loads alternate: destination, source, destination, ...
  const Case cases[] = {
      {"the destination runs past the document", 5, 0},
      {"a source frame cannot be loaded", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(SixMeasures());
    exports().Reset();
    FCNoteEntryLayer layer(0, 2, 4, 6);
    if (c.failingLoad != 0) exports().FailNthCall(HostFn::LoadTGF, c.failingLoad);
    std::unique_ptr<FCNoteEntryLayer> clone(layer.CreateCloneEntries(1, 5, c.startMeasure));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetCount(), 0);
    EXPECT_EQ(clone->_GetFrameCount(), 0);
    EXPECT_EQ(clone->GetStaff(), 2);  // the place is not changed
    EXPECT_EQ(hostSession().LentFrameCount(), 0);
  }
}

TEST_F(FCNoteEntryLayerTest, AReloadThatFailsKeepsTheOldFrame) {
  Open(SixMeasures());
  FCNoteEntryLayer layer(0, 2, 4, 6);
  std::unique_ptr<FCNoteEntryLayer> clone(layer.CreateCloneEntries(1, 5, 1));
  ASSERT_EQ(clone->GetCount(), 4);
  exports().FailNthCall(HostFn::LoadTGF, 1);  // the reload of the first frame
  EXPECT_TRUE(clone->Save());
  // The first frame was not reloaded: its entries still point into it, and
  // it is released once with the others.
  EXPECT_EQ(clone->GetItemAt(0)->_GetFrame(), clone->_GetFrame(1));
  EXPECT_EQ(clone->GetItemAt(1)->GetItemAt(0), nullptr);  // the rest has no notes
  EXPECT_EQ(clone->GetItemAt(0)->GetItemAt(1)->GetDisplacement(), 4);
  EXPECT_EQ(clone->GetItemAt(0)->GetEntryNumber(), 0u);
  EXPECT_NE(clone->GetItemAt(2)->GetEntryNumber(), 0u);  // the others were
  clone.reset();
  EXPECT_EQ(hostSession().LentFrameCount(), 0);
}

// The tuplet definition the builder's frames and the host's detail records
// carry: the first word tells them apart.
EXTUPLET Tuplet(short entryIndex, short incident, std::uint32_t firstWord) {
  EXTUPLET tuplet{};
  tuplet.entryIndex = entryIndex;
  tuplet.incident = incident;
  tuplet.definition.words[0] = firstWord;
  return tuplet;
}

EXENTRY TupletChord(std::int32_t position) {
  EXENTRY entry{};
  entry.position = position;
  entry.duration = 341;
  entry.flags = quavix::entryflag::kNoteEntry | quavix::entryflag::kTuplet;
  entry.noteCount = 1;
  entry.notes[0].noteId = 1;
  entry.notes[0].flags = quavix::NoteIdBits(1);
  return entry;
}

TEST_F(FCNoteEntryLayerTest, TupletsFollowTheClonedEntriesByNumber) {
  host::DocumentBuilder builder;
  builder.Staves({1}).Measures(2);
  for (int i = 0; i < 3; ++i) builder.Entry(1, 1, 0, TupletChord(341 * i));
  builder.Chord(1, 1, 0, 1024, {{3, 0}});
  builder.Tuplet(1, 1, 0, Tuplet(0, 0, 0xA));  // the first entry starts two tuplets
  builder.Tuplet(1, 1, 0, Tuplet(0, 1, 0xB));
  Open(builder);
  FCNoteEntryLayer layer(0, 1, 1, 1);
  ASSERT_TRUE(layer.Load());
  std::unique_ptr<FCNoteEntryLayer> clone(layer.CreateCloneEntries(2, 1, 2));
  ASSERT_EQ(clone->GetCount(), 4);
  EXPECT_EQ(clone->GetItemAt(0)->_GetEntryRecord()->flags & quavix::entryflag::kTuplet, 0u);

  // Before a save the copies have no numbers to keep definitions by.
  ASSERT_TRUE(clone->CloneTuplets(&layer));
  EXPECT_EQ(clone->GetItemAt(0)->_GetEntryRecord()->flags & quavix::entryflag::kTuplet, 0u);
  EXPECT_EQ(exports().CallCount(HostFn::SaveEData) + exports().CallCount(HostFn::CreateEData), 0);

  ASSERT_TRUE(clone->Save());
  ASSERT_TRUE(clone->CloneTuplets(&layer));
  ASSERT_TRUE(clone->Save());
  const auto& tuplets = document().Tuplets(1, 2, 2);
  ASSERT_EQ(tuplets.size(), 2u);
  EXPECT_EQ(tuplets[0].entryIndex, 0);
  EXPECT_EQ(tuplets[0].definition.words[0], 0xAu);
  EXPECT_EQ(tuplets[1].incident, 1);
  EXPECT_EQ(tuplets[1].definition.words[0], 0xBu);
  const auto& entries = document().Entries(1, 2, 2);
  EXPECT_NE(entries[0].flags & quavix::entryflag::kTuplet, 0u);
  EXPECT_EQ(entries[1].flags & quavix::entryflag::kTuplet, 0u);  // flagged, but had no definitions
  EXPECT_EQ(entries[3].flags & quavix::entryflag::kTuplet, 0u);
  // The source keeps its own.
  EXPECT_EQ(document().Tuplets(1, 1, 0).size(), 2u);

  // Cloned again over the same entries: the definitions are replaced, not
  // added.
  ASSERT_TRUE(clone->CloneTuplets(&layer));
  ASSERT_TRUE(clone->Save());
  EXPECT_EQ(document().Tuplets(1, 2, 2).size(), 2u);
}

TEST_F(FCNoteEntryLayerTest, CloneTupletsNeedsTheSameEntryCount) {
  host::DocumentBuilder builder;
  builder.Staves({1}).Measures(2);
  for (int i = 0; i < 7; ++i) builder.Entry(1, 1, 0, TupletChord(100 * i));
  for (int i = 0; i < 8; ++i) builder.Entry(1, 2, 0, TupletChord(100 * i));
  builder.Tuplet(1, 1, 0, Tuplet(0, 0, 0xA));
  Open(builder);
  FCNoteEntryLayer seven(0, 1, 1, 1);
  FCNoteEntryLayer eight(0, 1, 2, 2);
  ASSERT_TRUE(seven.Load());
  ASSERT_TRUE(eight.Load());
  EXPECT_FALSE(eight.CloneTuplets(&seven));
  EXPECT_EQ(exports().CallCount(HostFn::SaveEData) + exports().CallCount(HostFn::CreateEData), 0);
  EXPECT_NE(eight.GetItemAt(0)->_GetEntryRecord()->flags & quavix::entryflag::kTuplet, 0u);
}

}  // namespace

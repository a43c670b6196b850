// Host edits as transactions: a cancel puts back every frame and data record
// changed since its start, byte for byte; an end keeps them; edits nest; and
// edits left open, or ended without a start, are reported.
#include <string>
#include <vector>

#include "host/api/HostApi.h"
#include "interface/RecordTags.h"
#include "support/SessionFixture.h"

namespace {

using qxtest::DocumentBytes;
using qxtest::kVersion;
namespace api = host::api;

constexpr std::uint32_t kMeasureTag = quavix::tag::kMeasure;
constexpr std::uint32_t kArticulationTag = quavix::tag::kArticulation;
constexpr std::uint32_t kTupletTag = quavix::tag::kTupletDetail;

EXTUPLET TupletAt(short entryIndex, short incident, std::uint32_t firstWord) {
  EXTUPLET tuplet{};
  tuplet.entryIndex = entryIndex;
  tuplet.incident = incident;
  tuplet.definition.words[0] = firstWord;
  return tuplet;
}

// Staves 2 and 1 in slots 1 and 2, three measures. Staff 1, measure 1,
// layer 0 holds entries 1 to 3 with tuplets on entries 2 and 3; staff 2,
// measure 2 holds entry 4; everything else is empty.
host::DocumentBuilder Score() {
  return host::DocumentBuilder()
      .Staves({2, 1})
      .Measures(3)
      .Chord(1, 1, 0, 0, qxtest::kOpenChord)
      .Rest(1, 1, 0, 256)
      .Chord(1, 1, 0, 512, {{1, 1}})
      .Tuplet(1, 1, 0, TupletAt(1, 0, 0x00030002u))
      .Tuplet(1, 1, 0, TupletAt(2, 0, 0x00050004u))
      .Chord(2, 2, 0, 0, {{-2, 0}, {3, -1}});
}

class EditApiTest : public qxtest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Open(Score());
    host::RecordStore& records = document().Records();
    records.Put(kMeasureTag, host::NumberedKey(1), "measure one");
    records.Put(kMeasureTag, host::NumberedKey(2), "measure two");
    std::uint16_t incident = 0;
    for (const char* body : {"articulation 0", "articulation 1", "articulation 2"})
      records.Put(kArticulationTag, host::EntryDetailKey(1, incident++), body);
  }

  // A cell's first note, changed through a lent frame that is saved and freed.
  void SetFirstNote(int slot, int measure, short displacement) {
    EXTGF2005a* frame = api::LoadTGF(0, slot, measure, 0, 1, kVersion);
    ASSERT_NE(frame, nullptr);
    ASSERT_GT(+frame->entryCount, 0);
    frame->entries[0].notes[0].displacement = displacement;
    EXPECT_EQ(api::SaveTGF(frame, kVersion), 1);
    EXPECT_EQ(api::FreeTGF(frame, kVersion), 1);
  }
  short FirstNote(int staff, int measure) { return document().Entries(staff, measure, 0)[0].notes[0].displacement; }
  void SetMeasureRecord(std::uint16_t measure, std::string body) {
    host::RecordKey key = host::NumberedKey(measure);
    EXPECT_EQ(api::SaveEData(kMeasureTag, key.data(), body.data(), static_cast<std::int32_t>(body.size()), kVersion),
              1);
  }
  std::string MeasureRecord(std::uint16_t measure) {
    const std::string* body = document().Records().Find(kMeasureTag, host::NumberedKey(measure));
    return body ? *body : "(none)";
  }

  // One change of every kind the host's functions make.
  void ChangeEverything() {
    // Staff 1 (slot 2), measure 1: a note moves, an entry is added (and
    // numbered on save), the last entry goes with its tuplet.
    EXTGF2005a* frame = api::LoadTGF(0, 2, 1, 0, 1, kVersion);
    ASSERT_NE(frame, nullptr);
    frame->entries[0].notes[0].displacement = 20;
    ASSERT_EQ(api::DeleteEXENTRY(frame, 2, 1, kVersion), 1);
    ASSERT_EQ(api::InsertEXENTRY(frame, 0, 1, kVersion), 1);
    frame->entries[0].position = 128;
    ASSERT_EQ(api::SaveTGF(frame, kVersion), 1);
    ASSERT_EQ(api::FreeTGF(frame, kVersion), 1);
    // A cell never written before: staff 2 (slot 1), measure 3.
    EXTGF2005a* empty = api::LoadTGF(0, 1, 3, 0, 1, kVersion);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(api::InsertEXENTRY(empty, 0, 2, kVersion), 1);
    ASSERT_EQ(api::SaveTGF(empty, kVersion), 1);
    ASSERT_EQ(api::FreeTGF(empty, kVersion), 1);
    // Records: one replaced, one created, a detail deleted (the later
    // incidents of its entry move down).
    SetMeasureRecord(2, "measure two, changed");
    host::RecordKey created = host::NumberedKey(0xFFFF);
    std::string body = "measure three";
    ASSERT_EQ(api::CreateEData(kMeasureTag, created.data(), body.data(), static_cast<std::int32_t>(body.size()),
                               kVersion),
              1);
    host::RecordKey gone = host::EntryDetailKey(1, 0);
    ASSERT_EQ(api::DeleteEData(kArticulationTag, gone.data(), kVersion), 1);
    // Tuplet definitions of entry 4 (staff 2, measure 2): one created; of
    // entry 2: replaced.
    EDTTuplet2005 definition{};
    definition.words[0] = 0x00070006u;
    host::RecordKey tuplet = host::EntryDetailKey(4, 0xFFFF);
    ASSERT_EQ(api::CreateEData(kTupletTag, tuplet.data(), &definition, sizeof definition, kVersion), 1);
    host::RecordKey existing = host::EntryDetailKey(2, 0);
    ASSERT_EQ(api::SaveEData(kTupletTag, existing.data(), &definition, sizeof definition, kVersion), 1);
  }
};

TEST_F(EditApiTest, CancelPutsBackEveryFrameAndRecordExactly) {
  const std::string before = DocumentBytes(document());
  const std::uint32_t nextNumber = document().NextEntryNumber();
  EXPECT_EQ(api::StartQuavixEdit(0, kVersion), 1);
  ChangeEverything();
  EXPECT_NE(DocumentBytes(document()), before);
  api::CancelQuavixEdit(kVersion);
  EXPECT_EQ(DocumentBytes(document()), before);
  EXPECT_EQ(session().EditDepth(), 0);
  // Numbers handed out inside the cancelled edit are not handed out again.
  EXPECT_EQ(document().NextEntryNumber(), nextNumber + 3);
  EXPECT_TRUE(session().EndRun()) << testing::PrintToString(session().Violations());
}

TEST_F(EditApiTest, EndKeepsTheChanges) {
  EXPECT_EQ(api::StartQuavixEdit(0, kVersion), 1);
  ChangeEverything();
  const std::string changed = DocumentBytes(document());
  EXPECT_EQ(api::EndQuavixEdit(kVersion), 1);
  EXPECT_EQ(DocumentBytes(document()), changed);
  EXPECT_EQ(FirstNote(1, 1), 0);  // the added entry comes first now
  EXPECT_EQ(document().Entries(1, 1, 0)[1].notes[0].displacement, 20);
  EXPECT_TRUE(session().EndRun()) << testing::PrintToString(session().Violations());
}

TEST_F(EditApiTest, ChangesOutsideAnyEditStay) {
  SetFirstNote(2, 1, 9);
  EXPECT_EQ(api::StartQuavixEdit(0, kVersion), 1);
  api::CancelQuavixEdit(kVersion);
  EXPECT_EQ(FirstNote(1, 1), 9);
}

// Nested edits, stepped through: each step opens, ends or cancels an edit,
// or sets the first note of staff 1, measure 1 or the record of measure 1.
TEST_F(EditApiTest, NestedEditsPutBackOnlyWhatTheCancelledEditChanged) {
  enum class Op { kStart, kEnd, kCancel, kNote, kRecord };
  struct Step {
    Op op;
    int value = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    short note;  // as it ends up (4 before any change)
    std::string record;
  };
  const Case cases[] = {
      {"start, start, cancel, end: the inner changes go, the outer ones stay",
       {{Op::kStart}, {Op::kNote, 5}, {Op::kStart}, {Op::kNote, 6}, {Op::kRecord, 6}, {Op::kCancel}, {Op::kEnd}},
       5,
       "measure one"},
      {"start, start, end, cancel: the outer cancel takes the inner changes too",
       {{Op::kStart}, {Op::kStart}, {Op::kNote, 6}, {Op::kRecord, 6}, {Op::kEnd}, {Op::kCancel}},
       4,
       "measure one"},
      {"start, start, end, end: everything stays",
       {{Op::kStart}, {Op::kRecord, 5}, {Op::kStart}, {Op::kNote, 6}, {Op::kRecord, 6}, {Op::kEnd}, {Op::kEnd}},
       6,
       "6"},
      {"the outer edit keeps its own first state of what both changed",
       {{Op::kStart}, {Op::kNote, 5}, {Op::kStart}, {Op::kNote, 6}, {Op::kEnd}, {Op::kNote, 7}, {Op::kCancel}},
       4,
       "measure one"},
      {"a cancelled inner edit after an ended one",
       {{Op::kStart}, {Op::kNote, 5}, {Op::kEnd}, {Op::kStart}, {Op::kNote, 6}, {Op::kRecord, 6}, {Op::kCancel}},
       5,
       "measure one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::kStart:
          EXPECT_EQ(api::StartQuavixEdit(0, kVersion), 1);
          break;
        case Op::kEnd:
          EXPECT_EQ(api::EndQuavixEdit(kVersion), 1);
          break;
        case Op::kCancel:
          api::CancelQuavixEdit(kVersion);
          break;
        case Op::kNote:
          SetFirstNote(2, 1, static_cast<short>(step.value));
          break;
        case Op::kRecord:
          SetMeasureRecord(1, std::to_string(step.value));
          break;
      }
    }
    EXPECT_EQ(FirstNote(1, 1), c.note);
    EXPECT_EQ(MeasureRecord(1), c.record);
    EXPECT_EQ(MeasureRecord(2), "measure two");
    EXPECT_EQ(session().EditDepth(), 0);
    EXPECT_TRUE(session().EndRun()) << testing::PrintToString(session().Violations());
  }
}

TEST_F(EditApiTest, AFrameLentAcrossACancelKeepsWhatItHoldsAndASaveStoresIt) {
  EXPECT_EQ(api::StartQuavixEdit(0, kVersion), 1);
  EXTGF2005a* frame = api::LoadTGF(0, 2, 1, 0, 1, kVersion);
  ASSERT_NE(frame, nullptr);
  frame->entries[0].notes[0].displacement = 12;
  ASSERT_EQ(api::SaveTGF(frame, kVersion), 1);
  api::CancelQuavixEdit(kVersion);
  EXPECT_EQ(FirstNote(1, 1), 4);
  EXPECT_EQ(+frame->entries[0].notes[0].displacement, 12);
  ASSERT_EQ(api::SaveTGF(frame, kVersion), 1);
  EXPECT_EQ(FirstNote(1, 1), 12);
  EXPECT_EQ(api::FreeTGF(frame, kVersion), 1);
  EXPECT_TRUE(session().EndRun()) << testing::PrintToString(session().Violations());
}

TEST_F(EditApiTest, EndsWithoutAStartAreRefusedAndReported) {
  EXPECT_EQ(api::EndQuavixEdit(kVersion), 0);
  api::CancelQuavixEdit(kVersion);
  EXPECT_EQ(api::EndMassEdit(0, 0, kVersion), 0);
  EXPECT_EQ(api::StartMassEdit(0, 0, kVersion), 1);
  EXPECT_EQ(api::EndMassEdit(0, 0, kVersion), 1);
  EXPECT_FALSE(session().EndRun());
  EXPECT_EQ(session().Violations(),
            (std::vector<std::string>{"FX_EndQuavixEdit: no host edit is open",
                                      "FX_CancelQuavixEdit: no host edit is open",
                                      "FX_EndMassEdit: no mass edit is open"}));
}

TEST_F(EditApiTest, EditsLeftOpenAreReportedAndTheirChangesPutBack) {
  const std::string before = DocumentBytes(document());
  api::StartQuavixEdit(0, kVersion);
  api::StartQuavixEdit(0, kVersion);
  api::StartMassEdit(0, 0, kVersion);
  ChangeEverything();
  EXPECT_EQ(session().EditDepth(), 2);
  EXPECT_EQ(session().MassEditDepth(), 1);
  EXPECT_FALSE(session().EndRun());
  EXPECT_EQ(session().Violations(),
            (std::vector<std::string>{
                "2 host edits were still open at the end of the run; their changes were put back",
                "1 mass edit was still open at the end of the run"}));
  EXPECT_EQ(DocumentBytes(document()), before);
  EXPECT_EQ(session().EditDepth(), 0);
  EXPECT_EQ(session().MassEditDepth(), 0);
}

TEST_F(EditApiTest, OpeningAnotherDocumentWithAnEditOpenIsReported) {
  api::StartQuavixEdit(0, kVersion);
  Open(Score());
  EXPECT_EQ(session().EditDepth(), 0);
  EXPECT_EQ(api::EndQuavixEdit(kVersion), 0);  // that edit went with its document
  EXPECT_EQ(session().Violations(),
            (std::vector<std::string>{"1 host edit was still open when another document was opened",
                                      "FX_EndQuavixEdit: no host edit is open"}));
}

}  // namespace

/*
 * Checks how a note entry spells its notes. The letter and alteration come from the key signature
 * in the record of the entry's measure, and the actual displacement adds the clef's offset and the
 * staff's transposition. Each test writes records into the document opened in SetUp, builds a
 * one-entry frame with qxtest::TestFrame, wraps it in FCNoteEntry and asks about its first note.
 * Rests, and notes whose measure record is missing or empty, spell letter 0 and alteration 0.
 */
#include <string>

#include "framework/notes/FCNoteEntry.h"
#include "host/document/RecordStore.h"
#include "interface/MeasureRecords.h"
#include "interface/RecordTags.h"
#include "support/HostFixture.h"
#include "support/TestFrame.h"

namespace {

using host::NumberedKey;

template <typename Record>
std::string Bytes(const Record& record) {
  // Copies the object's raw bytes, sizeof record of them, so a plain struct can be stored as a
  // host record body.
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

class PitchSpellingTest : public qxtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Every test starts from an empty document, so only the records a test puts are there to be
    // found.
    session().Open(host::Document());
  }
  void PutKey(std::uint16_t measure, std::uint16_t keyValue) {
    EDTMeasure record{};
    // Only the key signature is set, and the rest of the record stays zero. The cast keeps the
    // 16-bit pattern, so 0xFFFF is stored as the same bits.
    record.keySignature = static_cast<std::int16_t>(keyValue);
    document().Records().Put(quavix::tag::kMeasure, NumberedKey(measure), Bytes(record));
  }
};

TEST_F(PitchSpellingTest, LettersAndAlterationsComeFromTheMeasuresKey) {
  struct Case {
    std::uint16_t key;
    short displacement, raiseLower;
    char letter;
    short alteration;
  };
  // Read across the table. With key 0x0000, displacements -1 and -8 both give B and 7 gives C, so
  // letters repeat every seven steps either way. Displacement 0 gives a different letter per key,
  // G for 0x0001 and E for 0x00FD. A raiseLower of -1 turns F with alteration 1 into alteration 0.
  // The two keys marked non-standard give G and 0, even with raiseLower 2.
  const Case cases[] = {
      {0x0001, 6, 0, 'F', 1},  {0x0001, 0, 0, 'G', 0},  {0x00FD, 0, 0, 'E', -1}, {0x00FD, 1, 0, 'F', 0},
      {0x0007, 3, 0, 'F', 1},  {0x0007, 0, 0, 'C', 1},  {0x0008, 6, 0, 'F', 2},  {0x0008, 0, 0, 'G', 1},
      {0x0000, -1, 0, 'B', 0}, {0x0000, -8, 0, 'B', 0}, {0x0000, 7, 0, 'C', 0},  {0x0101, 1, 0, 'F', 1},
      {0x0001, 6, -1, 'F', 0},                          // F natural in G major
      {0x0200, 0, 2, 'G', 0},  {0xFFFF, 0, 0, 'G', 0},  // non-standard keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " at " + std::to_string(c.displacement));
    PutKey(4, c.key);
    qxtest::TestFrame frame(1, 4);
    frame.Chord(0, {{c.displacement, c.raiseLower}});
    FCNoteEntry entry(frame.get(), 0, nullptr);
    EXPECT_EQ(entry.GetItemAt(0)->CalcPitchChar(), c.letter);
    EXPECT_EQ(entry.GetItemAt(0)->CalcPitchRaiseLower(), c.alteration);
  }
}

TEST_F(PitchSpellingTest, RestsAndEntriesWithoutAMeasureSpellNothing) {
  PutKey(1, 0x0001);
  qxtest::TestFrame frame(1, 1);
  frame.Chord(0, {{6}});
  // With the flag cleared the entry counts as a rest, yet its note record stays, so GetCount is
  // still 1 below.
  frame.entry(0).flags &= ~quavix::entryflag::kNoteEntry;  // a rest that still holds a note record
  FCNoteEntry rest(frame.get(), 0, nullptr);
  ASSERT_EQ(rest.GetCount(), 1);
  EXPECT_EQ(rest.GetItemAt(0)->CalcPitchChar(), 0);
  EXPECT_EQ(rest.GetItemAt(0)->CalcPitchRaiseLower(), 0);
  qxtest::TestFrame elsewhere(1, 9);  // measure 9 has no record
  elsewhere.Chord(0, {{6}});
  FCNoteEntry orphan(elsewhere.get(), 0, nullptr);
  EXPECT_EQ(orphan.GetItemAt(0)->CalcPitchChar(), 0);
  EXPECT_EQ(orphan.GetItemAt(0)->CalcPitchRaiseLower(), 0);
  // A measure record the host holds with no bytes loads, but has no key
  // signature: its notes spell nothing either.
  document().Records().Put(quavix::tag::kMeasure, NumberedKey(6), "");
  qxtest::TestFrame empty(1, 6);
  empty.Chord(0, {{6}});
  FCNoteEntry keyless(empty.get(), 0, nullptr);
  EXPECT_EQ(keyless.GetItemAt(0)->CalcPitchChar(), 0);
  EXPECT_EQ(keyless.GetItemAt(0)->CalcPitchRaiseLower(), 0);
}

TEST_F(PitchSpellingTest, TheActualDisplacementAddsTheClefAndTheTransposition) {
  EDTClefDef bass{};
  bass.displacementOffset = -12;
  document().Records().Put(quavix::tag::kClefDef, NumberedKey(3), Bytes(bass));
  EDTStaff staffHere{};
  staffHere.transposition = 0x2000 | 0x00FF;  // one step down
  document().Records().Put(quavix::tag::kCurrentStaffSpec, host::RecordKey{1, 0, 2, 0, 0, 0, 0, 0},
                           Bytes(staffHere));
  qxtest::TestFrame frame(1, 2);
  frame.Chord(0, {{5}});
  frame.entry(0).clef = 3;
  FCNoteEntry entry(frame.get(), 0, nullptr);
  // 5 from the note, -12 from clef 3 and -1 from the transposition give -8.
  EXPECT_EQ(entry.GetItemAt(0)->CalcActualDisplacement(), 5 - 12 - 1);
  // Staff settings stay in force after the point they begin at.
  qxtest::TestFrame later(1, 3);
  later.Chord(0, {{5}});
  FCNoteEntry after(later.get(), 0, nullptr);
  EXPECT_EQ(after.GetItemAt(0)->CalcActualDisplacement(), 5 - 1);
  // Records that do not load add nothing: no clef 8, no settings before measure 2.
  frame.entry(0).clef = 8;
  qxtest::TestFrame other(1, 1);
  other.Chord(0, {{5}});
  FCNoteEntry plain(other.get(), 0, nullptr);
  EXPECT_EQ(plain.GetItemAt(0)->CalcActualDisplacement(), 5);
}

}  // namespace

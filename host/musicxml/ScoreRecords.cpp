/*
 * Turns imported measure and staff data into the host's binary records and puts them in a
 * RecordStore. BarlineCode and BarStyle map bar-style text to codes 0-6 and back, and
 * TranspositionWord packs a part's transposition for the staff records. StoreScoreRecords writes
 * the measures, then one number region, then the staves with their shared name blocks and setting
 * records, then pages from the system breaks, and last the clef definitions. Keys count from 1,
 * except clef keys, which count from 0.
 */
#include "host/musicxml/ScoreRecords.h"

#include <cstring>
#include <map>

#include "interface/MeasureRecords.h"

namespace host::musicxml {
int BarlineCode(const std::string& barStyle) {
  static const std::map<std::string, int> kCodes = {
      {"regular", 0}, {"light-light", 1}, {"light-heavy", 2}, {"heavy-light", 3}, {"heavy-heavy", 4},
      {"heavy", 4},   {"dashed", 5},      {"dotted", 5},      {"none", 6},
  };
  const auto it = kCodes.find(barStyle);
  // A style missing from the table gets 0, the same code as "regular".
  return it == kCodes.end() ? 0 : it->second;
}

const char* BarStyle(int code) {
  static constexpr const char* kStyles[] = {"regular",     "light-light", "light-heavy", "heavy-light",
                                            "heavy-heavy", "dashed",      "none"};
  // Not a round trip: code 4 reads back as "heavy-heavy" and code 5 as "dashed". Codes outside 0-6
  // give "regular".
  return code >= 0 && code <= 6 ? kStyles[code] : "regular";
}

std::uint16_t TranspositionWord(int diatonic, int chromatic) {
  if (diatonic == 0 && chromatic == 0) return 0;
  // Semitones from C to each step of C major.
  static constexpr int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
  // This rounds toward minus infinity so the table index stays within 0-6. For diatonic -1,
  // octaves is -1, the index is 6 and expected is -12+11 = -1, so chromatic -2 leaves an
  // alteration of -1.
  const int octaves = diatonic >= 0 ? diatonic / 7 : -((-diatonic + 6) / 7);
  const int expected = octaves * 12 + kSemitones[diatonic - octaves * 7];
  const int alteration = chromatic - expected;
  // The masks keep the low two's-complement bits, so diatonic -1 with alteration -1 packs as
  // 0x2000|0xFF|0xF00 = 0x2FFF.
  return static_cast<std::uint16_t>(0x2000 | (diatonic & 0xFF) | ((alteration & 0x0F) << 8));
}

void StoreScoreRecords(const std::vector<MeasureOrigin>& measures, const std::vector<StaffOrigin>& staves,
                       const ClefTable& clefs, int firstNumber, RecordStore& store) {
  for (std::size_t m = 0; m < measures.size(); ++m) {
    EDTMeasure record{};
    record.keySignature = static_cast<std::int16_t>(KeyValue(measures[m].key));
    record.meFlag =
        static_cast<std::uint16_t>(measures[m].rightBarline << quavix::measureflag::kBarlineShift);
    record.newFlag =
        static_cast<std::uint16_t>(measures[m].leftBarline << quavix::measureflag::kBarlineShift);
    store.Put(quavix::kMeasureTag, NumberedKey(static_cast<std::uint16_t>(m + 1)), BytesOf(record));
  }
  if (!measures.empty()) {
    EDTMeasureNumberRegion region{};
    region.startMeasure = 1;
    // With 3 measures, the region runs from 1 to 4. A firstNumber of 1 stores startNumber 0.
    region.endMeasure = static_cast<std::int16_t>(measures.size() + 1);
    region.startNumber = static_cast<std::int16_t>(firstNumber - 1);
    store.Put(quavix::kMeasureNumberRegionTag, NumberedKey(1), BytesOf(region));
  }
  // One text block and raw text per part name; the staves of a part share it.
  std::map<std::string, std::uint16_t> blocks;
  for (std::size_t s = 0; s < staves.size(); ++s) {
    EDTStaff record{};
    record.transposition = TranspositionWord(staves[s].diatonic, staves[s].chromatic);
    if (!staves[s].partName.empty()) {
      // emplace keeps the first number given to a name, so every staff of a part shares one block.
      // Numbers count distinct names from 1.
      auto [it, added] = blocks.emplace(staves[s].partName, static_cast<std::uint16_t>(blocks.size() + 1));
      if (added) {
        EDTTextBlock2004 block{};
        block.rawTextNumber = static_cast<std::int16_t>(it->second);  // the raw text has the block's number
        store.Put(kTextBlockTag, NumberedKey(it->second), BytesOf(block));
        store.Put(kRawTextTag, NumberedKey(it->second), staves[s].partName + '\0');
      }
      record.fullNameBlock = it->second;
    }
    store.Put(kStaffTag, NumberedKey(static_cast<std::uint16_t>(s + 1)), BytesOf(record));
    for (const StaffSetting& setting : staves[s].settings) {
      // Each setting copies the staff record, so only its transposition differs from the record
      // above.
      EDTStaff settings = record;
      settings.transposition = setting.transposition;
      store.Put(kStaffSettingsTag,
                StaffPointKey(static_cast<std::uint16_t>(s + 1), static_cast<std::uint16_t>(setting.measure),
                              setting.position),
                BytesOf(settings));
    }
  }
  // Pages: page 1 begins with system 1, each later one with the system its
  // first measure begins.
  int system = 1;
  int page = 1;
  EDTPage first{};
  first.firstSystem = 1;
  store.Put(kPageTag, NumberedKey(1), BytesOf(first));
  // The loop starts at the second measure because the first always opens page 1 and system 1.
  for (std::size_t m = 1; m < measures.size(); ++m) {
    bool newSystem = false;
    bool newPage = false;
    for (const PartMeasure& part : measures[m].parts) {
      newSystem = newSystem || part.newSystem || part.newPage;
      newPage = newPage || part.newPage;
    }
    if (!newSystem) continue;
    ++system;
    // The system count still advances on system-only breaks, so later pages name the right first
    // system.
    if (!newPage) continue;
    EDTPage record{};
    record.firstSystem = static_cast<std::int16_t>(system);
    store.Put(kPageTag, NumberedKey(static_cast<std::uint16_t>(++page)), BytesOf(record));
  }
  // Clef definitions are keyed from 0, by their index in the table.
  for (std::size_t c = 0; c < clefs.Clefs().size(); ++c) {
    store.Put(kClefDefTag, NumberedKey(static_cast<std::uint16_t>(c)),
              BytesOf(ClefDefinition(clefs.Clefs()[c])));
  }
}

}  // namespace host::musicxml

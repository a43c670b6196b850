/*
 * Holds the tables that place each field of nine preference structures on words of the host's
 * 'other' records, plus the tag lists that turn a preference tag and the call's first key field
 * into one of those tables or into a run of consecutive records. The mapping handlers try
 * mapPrefStruct before mapPrefTag, so page format resolves as a structure for k = 0 and as an
 * array for k = 1. The structure tables are handed out by pointer and stay writable, because each
 * load or save sets and clears their done marks. Within a table, row order only decides which
 * record is read first.
 */
#include "pdk/binding/PreferenceTables.h"

#include "interface/PreferenceRecords.h"

namespace pdk::binding::preferences {
namespace {

using Row = PREFERENCE_LOCATION_MAPRECORD;
using quavix::MakeTag;
using quavix::prefs::OtherTag;

// A field from a document record, keyed (-2, 0); record names the last two
// tag characters.
constexpr Row Field(const char* record, short offset, short word, short size, MAP_ARRAY_CONVERSION kind) {
  // Leaves done, keyField and incident at 0, and reads only the first two characters of record.
  // The braces must follow the member order of PREFERENCE_LOCATION_MAPRECORD.
  return Row{0, record[0], record[1], 0, 0, offset, word, size, kind};
}
constexpr Row W(const char* record, short offset, short word) {  // 16-bit
  return Field(record, offset, word, 2, MAPCONV_WORD);
}
// Needs word + 1 to lie inside the body as well, or WordsFit rejects the row: such a field then
// loads as 0 and is never saved.
constexpr Row L(const char* record, short offset, short word) {  // 32-bit, words word and word+1
  return Field(record, offset, word, 4, MAPCONV_HIGH_FIRST);
}
// A word of 0x1234 loads as 0x34 (52). Saving 200 writes back -56, which loads as 200 again.
constexpr Row B(const char* record, short offset, short word) {  // low byte
  return Field(record, offset, word, 2, MAPCONV_LOW_BYTE);
}
// Saving any non-zero field writes word 0, and saving 0 writes word 1.
constexpr Row I(const char* record, short offset, short word) {  // inverted
  return Field(record, offset, word, 2, MAPCONV_INVERTED);
}
// The same from the record keyed (keyField, incident); a key field of 0
// stands for -2.
constexpr Row At(Row row, short keyField, short incident) {
  // SameRecord compares keyField and incident too, so every distinct pair is its own record,
  // loaded once per structure call.
  row.keyField = keyField;
  row.incident = incident;
  return row;
}

}  // namespace

// clang-format off
PREFERENCE_LOCATION_MAPRECORD EDTPageFormatPrefsScore_MAP_ARRAY[22] = {
    L("14", 0, 0), L("15", 4, 2), W("39", 8, 2),
    W("16", 10, 0), W("16", 12, 1), W("16", 14, 2), W("16", 16, 3),
    W("02", 18, 0), W("02", 20, 1), W("02", 22, 2), W("02", 24, 3),
    W("17", 26, 0), W("17", 28, 1), W("17", 30, 3), W("17", 32, 2),
    W("01", 34, 4), W("02", 36, 4), W("13", 38, 5), W("13", 40, 4), W("02", 42, 5),
    W("03", 44, 0), W("03", 46, 1),
};

// Each row carries its own offset, so offsets need not rise in table order (46 and 48 come before
// 42 and 44). The structure size is the sum of the row sizes, 25 × 2 = 50 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTExtractPrefs_MAP_ARRAY[25] = {
    At(W("77", 0, 1), 0, 4), At(W("77", 2, 2), 0, 4), At(W("77", 4, 3), 0, 4), At(W("77", 6, 4), 0, 4),
    At(W("77", 8, 5), 0, 4),
    At(W("77", 10, 0), 0, 5), At(W("77", 12, 1), 0, 5), At(W("77", 14, 2), 0, 5), At(W("77", 16, 3), 0, 5),
    At(W("77", 18, 4), 0, 5), At(W("77", 20, 5), 0, 5),
    At(W("77", 22, 0), 0, 6), At(W("77", 24, 1), 0, 6), At(W("77", 26, 2), 0, 6), At(W("77", 28, 3), 0, 6),
    At(W("77", 30, 4), 0, 6), At(W("77", 32, 5), 0, 6),
    At(W("77", 34, 0), 0, 7), At(W("77", 36, 1), 0, 7), At(W("77", 38, 2), 0, 7), At(W("77", 40, 3), 0, 7),
    At(W("77", 46, 4), 0, 7), At(W("77", 48, 5), 0, 7),
    At(W("77", 42, 0), 0, 8), At(W("77", 44, 1), 0, 8),
};

PREFERENCE_LOCATION_MAPRECORD EDTPlaybackPrefs_MAP_ARRAY[7] = {
    W("13", 0, 1), W("39", 2, 3), W("36", 4, 0), W("36", 6, 5),
    W("37", 8, 0), W("37", 10, 1), W("37", 12, 2),
};

// The FI rows with key fields 11 and 12 are two records. A record's rows need not be adjacent,
// because the first of them gathers the rest. Five pairs and 38 words give 96 bytes, matching the
// last field at 94.
PREFERENCE_LOCATION_MAPRECORD EDTSmartShapePrefs_MAP_ARRAY[43] = {
    W("92", 0, 0), W("92", 2, 1), W("92", 4, 2), W("92", 6, 3),
    At(W("FI", 8, 0), 11, 0), At(W("FI", 10, 1), 11, 0),
    At(W("FI", 12, 4), 12, 0),
    At(W("FI", 14, 4), 11, 0),
    At(L("FI", 16, 0), 12, 0), At(L("FI", 20, 2), 12, 0),
    At(W("FI", 24, 2), 11, 0),
    At(W("FI", 26, 5), 11, 0),
    B("12", 28, 5), B("11", 30, 5),
    B("69", 32, 4), B("69", 34, 5), B("69", 36, 2), B("69", 38, 3),
    W("51", 40, 5), W("53", 42, 5), W("51", 44, 4), W("53", 46, 4), W("50", 48, 4),
    At(W("53", 50, 0), 0, 1), At(W("53", 52, 1), 0, 1), At(W("53", 54, 2), 0, 1), At(W("53", 56, 3), 0, 1),
    L("51", 58, 0), L("51", 62, 2),
    W("53", 66, 2), W("53", 68, 0), W("53", 70, 1),
    L("93", 72, 0),
    W("53", 76, 3), W("50", 78, 5),
    W("50", 80, 0), W("50", 82, 1), W("50", 84, 2), W("50", 86, 3),
    At(W("97", 88, 0), 0, 1), At(W("97", 90, 1), 0, 1), At(W("97", 92, 2), 0, 1), At(W("97", 94, 3), 0, 1),
};

// Every field is a 32-bit pair: 11 × 4 = 44 bytes, with pairs starting at word 0, 2 or 4.
PREFERENCE_LOCATION_MAPRECORD EDTPianoBracePrefs_MAP_ARRAY[11] = {
    L("65", 0, 2), L("60", 4, 2), L("65", 8, 4), L("60", 12, 4),
    L("61", 16, 0), L("61", 20, 2), L("61", 24, 4),
    L("60", 28, 0), L("64", 32, 2), L("45", 36, 2), L("45", 40, 4),
};

PREFERENCE_LOCATION_MAPRECORD EDTRepeatPrefs_MAP_ARRAY[20] = {
    W("70", 0, 0), W("70", 2, 1), W("70", 4, 2), W("70", 6, 3), W("70", 8, 4), W("70", 10, 5),
    W("71", 12, 0), W("71", 14, 1), W("71", 16, 2), W("71", 18, 3), W("71", 20, 4), W("71", 22, 5),
    W("05", 24, 3), W("72", 26, 0), W("76", 28, 2),
    W("72", 30, 1), W("72", 32, 2), W("72", 34, 3), W("72", 36, 4), W("72", 38, 5),
};

// ot41 is read under incidents 0, 1 and 2, giving three separate records. The structure totals 46
// words and 3 pairs, or 104 bytes.
PREFERENCE_LOCATION_MAPRECORD EDTMiscDocPrefs_MAP_ARRAY[49] = {
    W("36", 0, 4), W("03", 2, 4), W("03", 4, 5), W("09", 6, 5),
    W("36", 8, 2), W("36", 10, 3), I("36", 12, 1),
    W("41", 14, 0), W("41", 16, 1), W("20", 18, 0), W("27", 20, 1), W("01", 22, 0),
    W("13", 24, 2), W("15", 26, 4), W("27", 28, 0), W("27", 30, 4), W("44", 32, 4), W("27", 34, 2),
    W("12", 36, 2), W("12", 38, 3), W("12", 40, 1),
    At(W("41", 42, 1), 0, 2),
    W("23", 44, 1), W("19", 46, 2), W("19", 48, 3), W("31", 50, 5),
    B("19", 52, 4), B("19", 54, 5),
    W("44", 56, 3), W("05", 58, 4), W("05", 60, 5), W("13", 62, 0), W("41", 64, 5), W("12", 66, 4),
    W("01", 68, 1), W("93", 70, 4), W("76", 72, 4), W("93", 74, 2), W("76", 76, 3), W("17", 78, 5),
    W("23", 80, 4), W("16", 82, 5),
    L("62", 84, 0), L("62", 88, 2),
    At(W("41", 92, 0), 0, 2),
    W("41", 94, 2),
    At(L("41", 96, 3), 0, 1),
    W("76", 100, 5),
    At(W("FI", 102, 2), 10, 0),
};

PREFERENCE_LOCATION_MAPRECORD EDTSizePrefs_MAP_ARRAY[23] = {
    W("67", 0, 2), W("58", 2, 4), L("68", 4, 2), L("62", 8, 4),
    W("03", 12, 3), W("23", 14, 0), W("14", 16, 2), W("64", 18, 1), W("27", 20, 3), W("58", 22, 5),
    W("59", 24, 0), W("59", 26, 1), W("01", 28, 2), W("59", 30, 2), W("01", 32, 3),
    L("97", 34, 0), W("20", 38, 4), W("20", 40, 5), W("03", 42, 2), W("21", 44, 2), W("64", 46, 5),
    L("97", 48, 2), W("69", 52, 0),
};

// The last row reads ot77 incident 4, the same record the extract table reads. It takes word 0,
// which the extract rows leave out.
PREFERENCE_LOCATION_MAPRECORD EDTDistancePrefs_MAP_ARRAY[36] = {
    W("21", 0, 3), W("21", 2, 5), W("59", 4, 3), W("59", 6, 4),
    W("22", 8, 1), W("22", 10, 2), W("22", 12, 3),
    W("67", 14, 3), W("67", 16, 4), L("68", 18, 4),
    W("20", 22, 1), W("20", 24, 2), W("13", 26, 3), W("19", 28, 0), W("19", 30, 1),
    W("68", 32, 0), W("21", 34, 1), W("68", 36, 1), W("21", 38, 0), W("27", 40, 5),
    W("18", 42, 0), W("18", 44, 2), W("18", 46, 1), W("21", 48, 4),
    W("39", 50, 0), W("39", 52, 1), L("65", 54, 0),
    W("67", 58, 1), W("18", 60, 5), W("67", 62, 0), W("18", 64, 3), W("18", 66, 4),
    W("14", 68, 4), W("14", 70, 5), W("01", 74, 5),
    At(W("77", 72, 0), 0, 4),
};
// clang-format on

namespace {

struct StructureMap {
  std::uint32_t tag;
  PREFERENCE_LOCATION_MAPRECORD* table;
  short rows;
};

// Takes the row count from the array's own extent, so a table and its count cannot disagree.
template <std::size_t N>
constexpr StructureMap Map(std::uint32_t tag, PREFERENCE_LOCATION_MAPRECORD (&table)[N]) {
  return StructureMap{tag, table, static_cast<short>(N)};
}

// Named because both lists below use it: as a structure for k = 0 and as an array for k = 1.
constexpr std::uint32_t kPageFormatTag = MakeTag('p', 'f', 'P', 'F');

// Scanned in order, and the first matching tag wins.
const StructureMap kStructures[] = {
    Map(kPageFormatTag, EDTPageFormatPrefsScore_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'E', 'X'), EDTExtractPrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'P', 'L'), EDTPlaybackPrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'S', 'S'), EDTSmartShapePrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'P', 'B'), EDTPianoBracePrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'R', 'P'), EDTRepeatPrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'M', 'S'), EDTMiscDocPrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'S', 'I'), EDTSizePrefs_MAP_ARRAY),
    Map(MakeTag('p', 'f', 'D', 'P'), EDTDistancePrefs_MAP_ARRAY),
};

// Decides which first key fields an array tag accepts, and for kRange which incident the run
// starts at.
enum class KCondition {
  kAny,
  kOne,    // k = 1
  kRange,  // 1 <= k <= limit, the record at incident k - 1
};

// limit is read only for kRange. count is how many consecutive records one call reads or writes,
// each one a whole body.
struct ArrayMap {
  std::uint32_t tag;
  KCondition condition;
  short limit;
  std::uint32_t recordTag;
  short count;
};

// Page format with k = 1 reads four ot77 records at incidents 0 to 3. The extract structure uses
// incidents 4 to 8 of the same tag.
const ArrayMap kArrays[] = {
    {kPageFormatTag, KCondition::kOne, 0, OtherTag('7', '7'), 4},
    {MakeTag('p', 'f', 'G', 'd'), KCondition::kAny, 0, OtherTag('8', '0'), 1},
    {MakeTag('p', 'f', 'G', 'G'), KCondition::kAny, 0, OtherTag('8', '8'), 11},
    {MakeTag('p', 'f', 'G', 'b'), KCondition::kRange, 4, OtherTag('9', '8'), 1},
    {MakeTag('p', 'f', 'G', 'D'), KCondition::kAny, 0, OtherTag('7', '9'), 1},
    {MakeTag('p', 'f', 'G', 's'), KCondition::kOne, 0, OtherTag('9', '1'), 1},
    {MakeTag('p', 'f', 'M', 'M'), KCondition::kAny, 0, OtherTag('2', '5'), 2},
    {MakeTag('p', 'f', 'N', 'D'), KCondition::kAny, 0, OtherTag('0', '4'), 1},
    {MakeTag('p', 'f', 'N', 'd'), KCondition::kAny, 0, OtherTag('6', '6'), 1},
    {MakeTag('p', 'f', 'S', 'C'), KCondition::kAny, 0, OtherTag('5', '2'), 2},
    {MakeTag('p', 'f', 'S', 'N'), KCondition::kRange, 128, OtherTag('4', '0'), 1},
    {MakeTag('p', 'f', 'S', 'P'), KCondition::kAny, 0, OtherTag('9', '4'), 3},
    {MakeTag('p', 'f', 'S', 'l'), KCondition::kRange, 15, OtherTag('2', '6'), 1},
    {MakeTag('p', 'f', 'T', 'C'), KCondition::kAny, 0, OtherTag('8', '6'), 5},
    {MakeTag('p', 'f', 'T', 'I'), KCondition::kAny, 0, OtherTag('8', '4'), 4},
    {MakeTag('p', 'f', 'T', 'X'), KCondition::kAny, 0, OtherTag('7', '8'), 8},
    {MakeTag('p', 'f', 'T', 'p'), KCondition::kAny, 0, OtherTag('8', '5'), 4},
    {MakeTag('p', 'f', 'T', 's'), KCondition::kRange, 9, OtherTag('9', '0'), 1},
};

}  // namespace

// Runs only after a check that the key is non-null. k is copied from the key's first two bytes.
bool mapPrefStruct(std::uint32_t tag, short k, PREFERENCE_LOCATION_MAPRECORD** table, short* rows) {
  // Page format is a structure for the score itself only; other first key
  // fields name its arrays.
  if (tag == kPageFormatTag && k != 0) return false;
  for (const StructureMap& map : kStructures) {
    if (map.tag != tag) continue;
    *table = map.table;
    *rows = map.rows;
    return true;
  }
  *table = nullptr;
  *rows = 0;
  return false;
}

// The outputs are cleared first so that every early return below reports the tag as not mapped.
void mapPrefTag(std::uint32_t tag, short k, std::uint32_t* recordTag, short* count, short* start) {
  *count = 0;
  *start = 0;
  *recordTag = 0;
  // k - 1 as an unsigned 16-bit number: k = 0 and negative k fall outside
  // every range.
  const auto index = static_cast<std::uint16_t>(k - 1);
  for (const ArrayMap& map : kArrays) {
    if (map.tag != tag) continue;
    // Returns with recordTag still 0, so the handler declines the call and it falls through to the
    // host.
    if (map.condition == KCondition::kOne && k != 1) return;
    // For pfSN: k = 1 gives index 0, one record at incident 0. k = 128 gives index 127, still
    // inside. k = 129 gives index 128, which is not below 128 and is rejected. k = 0 wraps to
    // 0xFFFF and is rejected as well.
    if (map.condition == KCondition::kRange && index >= static_cast<std::uint16_t>(map.limit)) return;
    *recordTag = map.recordTag;
    *count = map.count;
    *start = map.condition == KCondition::kRange ? static_cast<short>(index) : 0;
    return;
  }
}

}  // namespace pdk::binding::preferences

// Where the fields of the preference structures and the records of the
// preference arrays live among the host's 'other' records
// (interface/PreferenceRecords.h). One map row per field of a structure;
// the tables are writable, as a structure load or save marks the rows it
// has handled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/HostRecords.h"
#include "interface/HostTypes.h"

namespace pdk::binding::preferences {

// How a field is made from the words of its record, and written back.
enum MAP_ARRAY_CONVERSION : std::int32_t {
  MAPCONV_WORD = 0,        // 2 bytes: the word as it is
  MAPCONV_HIGH_FIRST = 1,  // 4 bytes: word i the high half, word i+1 the low half
  MAPCONV_LOW_FIRST = 2,   // 4 bytes: word i the low half, word i+1 the high half
  MAPCONV_INVERTED = 3,    // 2 bytes: 1 when the word is 0, else 0
  MAPCONV_LOW_BYTE = 4,    // 2 bytes: the word's low byte, 0 to 255; written back sign-extended
};

struct QX_PACKED PREFERENCE_LOCATION_MAPRECORD {
  std::int16_t done;  // set once a structure call has handled the row; cleared as the next begins
  char tagChar3;      // the 'other' record's tag: o, t, tagChar3, tagChar4
  char tagChar4;
  std::int16_t keyField;   // the record's first key field; 0 stands for -2
  std::int16_t incident;   // its second key field
  std::int16_t offset;     // of the field in the structure, in bytes
  std::int16_t wordIndex;  // of the field's first word in the record body, 0 to 5
  std::int16_t size;       // of the field: 4, or else 2
  MAP_ARRAY_CONVERSION conversion;
};
static_assert(sizeof(PREFERENCE_LOCATION_MAPRECORD) == 18);
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, tagChar3) == 2);
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, keyField) == 4);
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, offset) == 8);
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, size) == 12);
static_assert(offsetof(PREFERENCE_LOCATION_MAPRECORD, conversion) == 14);

extern PREFERENCE_LOCATION_MAPRECORD EDTPageFormatPrefsScore_MAP_ARRAY[22];
extern PREFERENCE_LOCATION_MAPRECORD EDTExtractPrefs_MAP_ARRAY[25];
extern PREFERENCE_LOCATION_MAPRECORD EDTPlaybackPrefs_MAP_ARRAY[7];
extern PREFERENCE_LOCATION_MAPRECORD EDTSmartShapePrefs_MAP_ARRAY[43];
extern PREFERENCE_LOCATION_MAPRECORD EDTPianoBracePrefs_MAP_ARRAY[11];
extern PREFERENCE_LOCATION_MAPRECORD EDTRepeatPrefs_MAP_ARRAY[20];
extern PREFERENCE_LOCATION_MAPRECORD EDTMiscDocPrefs_MAP_ARRAY[49];
extern PREFERENCE_LOCATION_MAPRECORD EDTSizePrefs_MAP_ARRAY[23];
extern PREFERENCE_LOCATION_MAPRECORD EDTDistancePrefs_MAP_ARRAY[36];

// The structure a preference tag stands for. k is the first key field of
// the call. For the nine structure tags, stores the table and its row count
// and returns true; page format (pfPF) only for k = 0, and for another k it
// returns false leaving both outputs as they were. Any other tag: an empty
// table, 0 rows, false.
bool mapPrefStruct(std::uint32_t tag, short k, PREFERENCE_LOCATION_MAPRECORD** table, short* rows);

// The run of records a preference array stands for: count records of the
// tag recordTag, keyed (-2, start), (-2, start + 1), ... A recordTag of 0
// means the tag is not mapped (or k does not meet its condition).
void mapPrefTag(std::uint32_t tag, short k, std::uint32_t* recordTag, short* count, short* start);

}  // namespace pdk::binding::preferences

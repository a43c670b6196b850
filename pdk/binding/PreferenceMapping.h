// Preferences the host does not store as such, served from its 'other'
// records (interface/PreferenceRecords.h): a load or save of a preference
// structure gathers or scatters its fields over the words of several
// records (PreferenceTables.h), one of a preference array reads or writes a
// run of consecutive records. Every record is reached through FX_LoadEData
// and FX_SaveEData themselves, whose 'other' tags are never mapped.
//
// Each of the four handlers says whether it took the call and, if so,
// leaves the call's result in `result`. Beyond the plain placement:
//
//   - nothing is read or written past the size the caller gave: a
//     structure load into a buffer smaller than the structure, like a save
//     from one, takes the call and reports 0;
//   - a record that cannot be loaded reads as six zero words;
//   - a save reports 0 when a record it had to change could not be written
//     (its other records are still written); a record that could not be
//     loaded is never written from zero words;
//   - a 16-bit field equal to what its word loads as leaves the word alone,
//     so a load followed by an unchanged save writes nothing;
//   - the done marks of the tables are clear whenever no call is running.
#pragma once

#include <cstdint>

#include "interface/HostTypes.h"
#include "pdk/binding/PreferenceTables.h"

namespace pdk::binding::preferences {

// The 32-bit field of a word pair (i, i+1): kinds MAPCONV_HIGH_FIRST and
// MAPCONV_LOW_FIRST; 0 for every other kind.
std::int32_t makePrefsFourbyte(short word, short nextWord, MAP_ARRAY_CONVERSION kind);
// Stores a 32-bit field into its word pair; other kinds store nothing.
void makePrefsTwobytes(std::int32_t value, short* word, short* nextWord, MAP_ARRAY_CONVERSION kind);

bool LoadByStructure(std::uint32_t tag, void* key, void* buffer, QxLong* size, QxULong version,
                     short& result);
bool LoadByArray(std::uint32_t tag, void* key, void* buffer, QxLong* size, QxULong version, short& result);
bool SaveByStructure(std::uint32_t tag, void* key, void* buffer, QxLong size, QxULong version, short& result);
bool SaveByArray(std::uint32_t tag, void* key, void* buffer, QxLong size, QxULong version, short& result);

}  // namespace pdk::binding::preferences

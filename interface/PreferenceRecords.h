// The host's small 'other' records, where it keeps document preferences:
// tag characters o and t followed by two more, a key of two 16-bit fields
// (a first field, -2 for the document's own records, and an incident), and
// a body of six signed 16-bit words, little-endian. A 32-bit value held in
// two words keeps its high half in the first.
#pragma once

#include <cstdint>

#include "interface/HostTypes.h"

namespace quavix::prefs {

inline constexpr int kOtherWords = 6;
inline constexpr int kOtherBodySize = 2 * kOtherWords;
// The first key field of the records that belong to the whole document.
inline constexpr std::int16_t kDocumentKey = -2;

// The 'other' record with the characters c and d: ot77 is 0x6F743737.
constexpr std::uint32_t OtherTag(char c, char d) { return MakeTag('o', 't', c, d); }

constexpr bool IsOtherTag(std::uint32_t tag) { return (tag >> 16) == 0x6F74u; }

}  // namespace quavix::prefs

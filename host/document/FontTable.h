// The host's fonts by number. Records name fonts by these numbers (the main
// symbol of an articulation definition, for one); every document shares the
// one fixed table:
//
//   0  Quavix Serif           the text font
//   1  Quavix Notation        note heads, rests, articulations
//   2  Quavix Notation Text   music symbols set inside text (dynamics)
//   3  Quavix Percussion      percussion note heads
//   4  Quavix Chord Symbols   chord suffixes and figures
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "interface/HostTypes.h"

namespace host {

inline constexpr const char* kFontNames[] = {
    "Quavix Serif", "Quavix Notation", "Quavix Notation Text", "Quavix Percussion", "Quavix Chord Symbols",
};
inline constexpr int kFontCount = static_cast<int>(sizeof kFontNames / sizeof kFontNames[0]);

// The name of a font number; null for a number the table does not hold.
inline const char* FontName(int number) {
  return number >= 0 && number < kFontCount ? kFontNames[number] : nullptr;
}

// Writes a name into a module's name buffer: at most kFontNameSize - 1
// bytes of it and the terminating NUL, whatever the name's length.
inline void WriteFontName(std::string_view name, char* buffer) {
  const std::size_t length = name.size() < quavix::kFontNameSize ? name.size() : quavix::kFontNameSize - 1;
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
}

}  // namespace host

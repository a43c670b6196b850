#include "host/support/Utf8.h"

#include <cstdint>

namespace host::support {

namespace {

// The code point of the sequence at text[at] of the given length, which
// Utf8SequenceLength has checked.
std::uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (length == 1) return byte(at);
  std::uint32_t point = byte(at) & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte(at + k) & 0x3Fu);
  return point;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (length > text.size() - at) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0u) != 0x80u) return 0;
  }
  const std::uint32_t point = CodePointAt(text, at, length);
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool outside = point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF);
  return overlong || outside ? 0 : length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsXmlText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    const std::uint32_t point = CodePointAt(text, i, length);
    if (point < 0x20 && point != '\t' && point != '\n' && point != '\r') return false;
    if (point == 0xFFFE || point == 0xFFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace host::support

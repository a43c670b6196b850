#include "host/support/Utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::support {

namespace {

// How many bytes from `at` on, in whole blocks of sixteen, are ASCII with
// no control character but tab and line ends: the run the byte-wise check
// can skip. Zero where the processor has no 16-byte compares.
std::size_t PlainAsciiRun([[maybe_unused]] std::string_view text, std::size_t at) {
  std::size_t i = at;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  while (i + 16 <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // A byte at or past 0x80 is negative here, so "below a space" holds
    // for it too: what is neither above nor allowed stops the run.
    const __m128i below = _mm_cmplt_epi8(bytes, space);
    const __m128i allowed =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lineFeed)),
                     _mm_cmpeq_epi8(bytes, carriageReturn));
    if (_mm_movemask_epi8(_mm_andnot_si128(allowed, below)) != 0) break;
    i += 16;
  }
#endif
  return i - at;
}

}  // namespace

std::uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (length == 1) return byte(at);
  std::uint32_t point = byte(at) & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte(at + k) & 0x3Fu);
  return point;
}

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

std::size_t EncodeUtf8(std::uint32_t point, char* out) {
  const auto byte = [](std::uint32_t value) { return static_cast<char>(value); };
  if (point < 0x80) {
    out[0] = byte(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = byte(0xC0 | (point >> 6));
    out[1] = byte(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = byte(0xE0 | (point >> 12));
    out[1] = byte(0x80 | ((point >> 6) & 0x3F));
    out[2] = byte(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | (point >> 18));
  out[1] = byte(0x80 | ((point >> 12) & 0x3F));
  out[2] = byte(0x80 | ((point >> 6) & 0x3F));
  out[3] = byte(0x80 | (point & 0x3F));
  return 4;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsXmlCharacter(std::uint32_t point) {
  if (point < 0x20) return point == '\t' || point == '\n' || point == '\r';
  return !(point >= 0xD800 && point <= 0xDFFF) && point != 0xFFFE && point != 0xFFFF && point <= 0x10FFFF;
}

std::size_t XmlTextLength(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    i += PlainAsciiRun(text, i);
    // Markup is ASCII: whole files go through here. Eight bytes at a time
    // while all are ASCII and the only control characters are tabs and line
    // ends; a word that holds another byte is taken a byte at a time.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    // The high bit of every byte that is zero, and of no other.
    const auto zeros = [](std::uint64_t word) { return ~(((word & kLows) + kLows) | word | kLows); };
    while (i + 8 <= size) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighs) != 0) break;
      // The high bit of every byte below 0x20: setting each byte's high bit
      // first keeps the subtraction from borrowing across bytes.
      const std::uint64_t controls = ~((word | kHighs) - 0x20 * kOnes) & kHighs;
      if (controls != 0 && (controls & ~(zeros(word ^ ('\n' * kOnes)) | zeros(word ^ ('\t' * kOnes)) |
                                         zeros(word ^ ('\r' * kOnes)))) != 0)
        break;
      i += 8;
    }
    if (i >= size) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte >= 0x20 && byte < 0x80) || byte == '\n' || byte == '\t' || byte == '\r') {
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0 || !IsXmlCharacter(CodePointAt(text, i, length))) break;
    i += length;
  }
  return i;
}

bool IsXmlText(std::string_view text) { return XmlTextLength(text) == text.size(); }

}  // namespace host::support

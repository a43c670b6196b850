/*
 * Converts text between a few encodings the host carries itself: UTF-8, UTF-16 and UTF-32 in
 * either byte order, ISO-8859-1 and US-ASCII. OpenBuiltIn maps both names to an Encoding and gives
 * null when either is unknown. Convert decodes a character of the source encoding to a code point,
 * encodes it in the target and moves the caller's pointers only once the whole character is
 * written. Failure is kFailed with errno set: EINVAL for input that ends within a character,
 * EILSEQ for invalid input or a character the target lacks, E2BIG when the output is full.
 */
#include "host/musicxml/TextConverter.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "host/support/Utf8.h"

namespace host::musicxml {
namespace {

enum class Encoding { kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be, kLatin1, kAscii };

// The encodings the host carries, by their names without case, "-" or "_".
std::optional<Encoding> Carried(const std::string& name) {
  std::string canonical;
  for (const char c : name) {
    // Example: "Iso_8859-1" becomes "ISO88591" and "latin-1" becomes "LATIN1". The cast to
    // unsigned char keeps std::toupper away from negative values.
    if (c != '-' && c != '_') canonical += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const struct {
    const char* name;
    Encoding encoding;
  } kNames[] = {
      {"UTF8", Encoding::kUtf8},       {"UTF16LE", Encoding::kUtf16Le}, {"UTF16BE", Encoding::kUtf16Be},
      {"UTF32LE", Encoding::kUtf32Le}, {"UTF32BE", Encoding::kUtf32Be}, {"ISO88591", Encoding::kLatin1},
      {"LATIN1", Encoding::kLatin1},   {"L1", Encoding::kLatin1},       {"USASCII", Encoding::kAscii},
      {"ASCII", Encoding::kAscii},
  };
  for (const auto& known : kNames) {
    if (canonical == known.name) return known.encoding;
  }
  return std::nullopt;
}

bool IsSurrogate(std::uint32_t point) { return point >= 0xD800 && point <= 0xDFFF; }

// A character's bytes in a UTF-8 sequence: the lead byte says how many
// follow, and the first of them is narrowed so that no sequence is overlong,
// a surrogate or past U+10FFFF.
int DecodeUtf8(const unsigned char* p, std::size_t available, std::uint32_t& point, std::size_t& length) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    point = lead;
    length = 1;
    return 0;
  }
  // Bounds for the first continuation byte only; the loop resets them to 0x80–0xBF after it. Leads
  // 0xC0, 0xC1 and 0xF5 and above are rejected outright.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // 0xE0 needs 0xA0 or more to rule out overlong forms; 0xED stops at 0x9F so that U+D800–U+DFFF
    // cannot be encoded.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // 0xF0 needs 0x90 or more (overlong), and 0xF4 stops at 0x8F so the result stays at or below
    // U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return EILSEQ;
  }
  // The lead keeps 5, 4 or 3 bits for lengths 2, 3 and 4. Example: E2 82 AC gives 0x2, then 0x82,
  // then 0x20AC.
  point = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // Truncation is checked before the byte is read, so a character cut off at the buffer's end
    // reports EINVAL rather than being judged on bytes that are not there.
    if (i >= available) return EINVAL;
    if (p[i] < low || p[i] > high) return EILSEQ;
    low = 0x80;
    high = 0xBF;
    point = (point << 6) | (p[i] & 0x3Fu);
  }
  return 0;
}

std::uint32_t Unit16(const unsigned char* p, bool big) {
  return big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

int DecodeUtf16(const unsigned char* p, std::size_t available, bool big, std::uint32_t& point,
                std::size_t& length) {
  if (available < 2) return EINVAL;
  const std::uint32_t first = Unit16(p, big);
  length = 2;
  point = first;
  // A low surrogate first is invalid; anything outside the surrogate range is a whole character in
  // one unit.
  if (first >= 0xDC00 && first <= 0xDFFF) return EILSEQ;
  if (first < 0xD800 || first > 0xDBFF) return 0;
  if (available < 4) return EINVAL;
  const std::uint32_t second = Unit16(p + 2, big);
  if (second < 0xDC00 || second > 0xDFFF) return EILSEQ;
  length = 4;
  // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
  point = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  return 0;
}

int DecodeUtf32(const unsigned char* p, std::size_t available, bool big, std::uint32_t& point,
                std::size_t& length) {
  if (available < 4) return EINVAL;
  // The top byte is widened before the shift by 24, since a promoted int byte of 0x80 or more
  // would overflow.
  point = big ? (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
              : (static_cast<std::uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
  length = 4;
  return point > 0x10FFFF || IsSurrogate(point) ? EILSEQ : 0;
}

// One character from `p` (`available` bytes, at least one): 0, or EINVAL
// for bytes that end within it, EILSEQ for bytes that are none.
int Decode(Encoding encoding, const unsigned char* p, std::size_t available, std::uint32_t& point,
           std::size_t& length) {
  switch (encoding) {
    case Encoding::kUtf8:
      return DecodeUtf8(p, available, point, length);
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      return DecodeUtf16(p, available, encoding == Encoding::kUtf16Be, point, length);
    case Encoding::kUtf32Le:
    case Encoding::kUtf32Be:
      return DecodeUtf32(p, available, encoding == Encoding::kUtf32Be, point, length);
    case Encoding::kLatin1:
    case Encoding::kAscii:
      point = p[0];
      length = 1;
      // Latin-1 bytes are U+0000–U+00FF as they stand; ASCII rejects any byte above 0x7F.
      return encoding == Encoding::kAscii && point > 0x7F ? EILSEQ : 0;
  }
  return EILSEQ;
}

void PutUnit16(std::uint32_t unit, bool big, unsigned char* out) {
  out[big ? 0 : 1] = static_cast<unsigned char>(unit >> 8);
  out[big ? 1 : 0] = static_cast<unsigned char>(unit);
}

// A code point (no surrogate, at most U+10FFFF) in the encoding, into
// `out`, which has room for 4 bytes; returns how many bytes it takes, 0
// when the encoding lacks it.
std::size_t Encode(Encoding encoding, std::uint32_t point, unsigned char* out) {
  switch (encoding) {
    case Encoding::kUtf8:
      return support::EncodeUtf8(point, reinterpret_cast<char*>(out));
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      const bool big = encoding == Encoding::kUtf16Be;
      if (point < 0x10000) {
        PutUnit16(point, big, out);
        return 2;
      }
      // Example: U+1F600 less 0x10000 is 0xF600, so the units are D83D and DE00.
      PutUnit16(0xD800 + ((point - 0x10000) >> 10), big, out);
      PutUnit16(0xDC00 + ((point - 0x10000) & 0x3FF), big, out + 2);
      return 4;
    }
    case Encoding::kUtf32Le:
    case Encoding::kUtf32Be:
      for (int i = 0; i < 4; ++i) {
        const int shift = encoding == Encoding::kUtf32Be ? 8 * (3 - i) : 8 * i;
        out[i] = static_cast<unsigned char>(point >> shift);
      }
      return 4;
    case Encoding::kLatin1:
    case Encoding::kAscii:
      // Returning 0 marks a character the target lacks; Convert turns it into EILSEQ.
      if (point > (encoding == Encoding::kAscii ? 0x7Fu : 0xFFu)) return 0;
      out[0] = static_cast<unsigned char>(point);
      return 1;
  }
  return 0;
}

// Every carried encoding is stateless: a character at a time, nothing held
// back, nothing to write at the end.
class BuiltInConverter final : public TextConverter {
 public:
  BuiltInConverter(Encoding to, Encoding from) : to_(to), from_(from) {}

  std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) override {
    // With no input to convert there is nothing held back to write out, so success with no output.
    if (in == nullptr || *in == nullptr) return 0;
    while (*inLeft > 0) {
      std::uint32_t point = 0;
      std::size_t length = 0;
      const int error = Decode(from_, reinterpret_cast<const unsigned char*>(*in), *inLeft, point, length);
      // Failing before any pointer moves leaves *in at the character that could not be converted.
      if (error != 0) return Fail(error);
      unsigned char bytes[4];
      const std::size_t written = Encode(to_, point, bytes);
      if (written == 0) return Fail(EILSEQ);
      // A character that does not fit whole is not split: E2BIG with it still unread.
      if (written > *outLeft) return Fail(E2BIG);
      std::memcpy(*out, bytes, written);
      *out += written;
      *outLeft -= written;
      *in += length;
      *inLeft -= length;
    }
    return 0;
  }

 private:
  static std::size_t Fail(int error) {
    errno = error;
    return kFailed;
  }

  Encoding to_;
  Encoding from_;
};

}  // namespace

// Both names must be carried; the same encoding on both sides is allowed and still checks every
// character as it is copied.
std::unique_ptr<TextConverter> TextConverter::OpenBuiltIn(const std::string& to, const std::string& from) {
  const std::optional<Encoding> target = Carried(to);
  const std::optional<Encoding> source = Carried(from);
  if (!target || !source) return nullptr;
  return std::make_unique<BuiltInConverter>(*target, *source);
}

}  // namespace host::musicxml

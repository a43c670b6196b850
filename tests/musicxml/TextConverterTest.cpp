// The host's own converter, which is the system's converter on Windows:
// known bytes of each encoding it carries, the errors iconv(3) gives for
// bad, cut and unrepresentable input and for a full output, and, where
// the system has iconv, the same answers as iconv for every case.
#include "host/musicxml/TextConverter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define QX_TEST_ICONV 1
#endif

namespace {

using host::musicxml::TextConverter;

// What one call converts: the output, how much input it took, and errno
// when it failed (0 when it did not).
struct Conversion {
  std::string out;
  std::size_t taken = 0;
  int error = 0;
};

// Converts `in` in one call into at most `room` bytes.
template <typename Convert>
Conversion ConvertOnce(Convert convert, std::string in, std::size_t room) {
  Conversion result;
  std::string out(room, '\0');
  char* from = in.data();
  std::size_t inLeft = in.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  errno = 0;
  if (convert(&from, &inLeft, &to, &outLeft) == TextConverter::kFailed) result.error = errno;
  result.out = out.substr(0, out.size() - outLeft);
  result.taken = in.size() - inLeft;
  return result;
}

Conversion BuiltIn(const std::string& to, const std::string& from, const std::string& in,
                   std::size_t room = 64) {
  const std::unique_ptr<TextConverter> converter = TextConverter::OpenBuiltIn(to, from);
  EXPECT_NE(converter, nullptr) << from << " to " << to;
  if (converter == nullptr) return {};
  return ConvertOnce(
      [&](char** i, std::size_t* il, char** o, std::size_t* ol) { return converter->Convert(i, il, o, ol); },
      in, room);
}

Conversion System(const std::string& to, const std::string& from, const std::string& in,
                  std::size_t room = 64) {
  const std::unique_ptr<TextConverter> converter = TextConverter::Open(to, from);
  EXPECT_NE(converter, nullptr) << from << " to " << to;
  if (converter == nullptr) return {};
  return ConvertOnce(
      [&](char** i, std::size_t* il, char** o, std::size_t* ol) { return converter->Convert(i, il, o, ol); },
      in, room);
}

#if defined(QX_TEST_ICONV)
Conversion Iconv(const std::string& to, const std::string& from, const std::string& in,
                 std::size_t room = 64) {
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  const Conversion result = ConvertOnce(
      [&](char** i, std::size_t* il, char** o, std::size_t* ol) { return iconv(cd, i, il, o, ol); }, in,
      room);
  iconv_close(cd);
  return result;
}
#endif

// "é" (two bytes in UTF-8), "♯" (three) and "𝄞" (four; two UTF-16 units).
const std::string kText = "A\xC3\xA9\xE2\x99\xAF\xF0\x9D\x84\x9E";

TEST(TextConverterTest, EachCarriedEncodingHasItsKnownBytesAndReadsBackAsTheText) {
  struct Case {
    const char* encoding;
    std::string text;   // UTF-8
    std::string bytes;  // in the encoding
  };
  const Case cases[] = {
      {"UTF-8", kText, kText},
      {"UTF-16LE", kText, std::string("A\0\xE9\0\x6F\x26\x34\xD8\x1E\xDD", 10)},
      {"UTF-16BE", kText, std::string("\0A\0\xE9\x26\x6F\xD8\x34\xDD\x1E", 10)},
      {"UTF-32LE", kText, std::string("A\0\0\0\xE9\0\0\0\x6F\x26\0\0\x1E\xD1\x01\0", 16)},
      {"UTF-32BE", kText, std::string("\0\0\0A\0\0\0\xE9\0\0\x26\x6F\0\x01\xD1\x1E", 16)},
      {"ISO-8859-1", "A\xC3\xA9\xC3\xBF", "A\xE9\xFF"},
      {"latin1", "A\xC3\xA9", "A\xE9"},
      {"US-ASCII", "A<&>\x7F", "A<&>\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const Conversion encoded = BuiltIn(c.encoding, "UTF-8", c.text);
    EXPECT_EQ(encoded.error, 0);
    EXPECT_EQ(encoded.out, c.bytes);
    const Conversion decoded = BuiltIn("UTF-8", c.encoding, c.bytes);
    EXPECT_EQ(decoded.error, 0);
    EXPECT_EQ(decoded.out, c.text);
    // Each character read on its own, as the reader does, into UTF-32LE.
    const Conversion points = BuiltIn("UTF-32LE", c.encoding, c.bytes);
    EXPECT_EQ(points.out, BuiltIn("UTF-32LE", "UTF-8", c.text).out);
#if defined(QX_TEST_ICONV)
    EXPECT_EQ(Iconv(c.encoding, "UTF-8", c.text).out, c.bytes);
    EXPECT_EQ(Iconv("UTF-32LE", c.encoding, c.bytes).out, points.out);
#endif
  }
}

// A conversion stops at the first character it cannot take, having
// converted what came before, with iconv's errno.
TEST(TextConverterTest, BadCutAndUnrepresentableInputAndAFullOutputStopWhereIconvStops) {
  struct Case {
    const char* what;
    const char* to;
    const char* from;
    std::string in;
    std::size_t room;
    int error;
    std::size_t taken;
  };
  const Case cases[] = {
      {"UTF-8 cut within a character", "UTF-32LE", "UTF-8", "A\xE2\x99", 64, EINVAL, 1},
      {"a stray continuation byte", "UTF-32LE", "UTF-8", "AB\x80", 64, EILSEQ, 2},
      {"an overlong UTF-8 sequence", "UTF-32LE", "UTF-8", "A\xC0\x80", 64, EILSEQ, 1},
      {"an overlong three-byte sequence", "UTF-32LE", "UTF-8", "\xE0\x80\xAF", 64, EILSEQ, 0},
      {"a surrogate in UTF-8", "UTF-32LE", "UTF-8", "A\xED\xA0\x80", 64, EILSEQ, 1},
      {"past U+10FFFF in UTF-8", "UTF-32LE", "UTF-8", "\xF4\x90\x80\x80", 64, EILSEQ, 0},
      {"a lone low surrogate", "UTF-32LE", "UTF-16LE", std::string("A\0\x00\xDC", 4), 64, EILSEQ, 2},
      {"a high surrogate and no low one", "UTF-32LE", "UTF-16BE", std::string("\xD8\x34\0A", 4), 64, EILSEQ,
       0},
      {"UTF-16 cut within a surrogate pair", "UTF-32LE", "UTF-16LE", std::string("A\0\x34\xD8", 4), 64,
       EINVAL, 2},
      {"UTF-16 cut within a unit", "UTF-32LE", "UTF-16BE", std::string("\0A\0", 3), 64, EINVAL, 2},
      {"past U+10FFFF in UTF-32", "UTF-8", "UTF-32LE", std::string("A\0\0\0\0\0\x11\0", 8), 64, EILSEQ, 4},
      {"a surrogate in UTF-32", "UTF-8", "UTF-32BE", std::string("\0\0\xDC\0", 4), 64, EILSEQ, 0},
      {"UTF-32 cut", "UTF-8", "UTF-32LE", std::string("A\0\0", 3), 64, EINVAL, 0},
      {"a byte past ASCII", "UTF-8", "US-ASCII", "AB\x80", 64, EILSEQ, 2},
      {"a character ASCII lacks", "US-ASCII", "UTF-8", "A\xC3\xA9", 64, EILSEQ, 1},
      {"a character ISO-8859-1 lacks", "ISO-8859-1", "UTF-8", "A\xC4\xA7", 64, EILSEQ, 1},
      {"no room for the next character", "UTF-16LE", "UTF-8", "AB\xF0\x9D\x84\x9E", 5, E2BIG, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversion built = BuiltIn(c.to, c.from, c.in, c.room);
    EXPECT_EQ(built.error, c.error);
    EXPECT_EQ(built.taken, c.taken);
#if defined(QX_TEST_ICONV)
    const Conversion system = Iconv(c.to, c.from, c.in, c.room);
    EXPECT_EQ(system.error, built.error);
    EXPECT_EQ(system.taken, built.taken);
    EXPECT_EQ(system.out, built.out);
#endif
  }
}

// The system's converter (iconv, or on Windows the system's code pages
// beside the host's own) on single-byte code pages: their known bytes both
// ways, and a character the code page lacks.
TEST(TextConverterTest, TheSystemConverterKnowsSingleByteCodePages) {
  struct Case {
    const char* encoding;
    std::string text;   // UTF-8
    std::string bytes;  // in the encoding
  };
  const Case cases[] = {
      {"windows-1252", "\xE2\x82\xAC \xE2\x80\x93 \xC3\xA9", "\x80 \x96 \xE9"},
      {"windows-1250", "\xC5\x99\xC5\xA1", "\xF8\x9A"},
      {"ISO-8859-2", "\xC5\x99\xC5\xA1", "\xF8\xB9"},
      {"ISO-8859-15", "\xE2\x82\xAC", "\xA4"},
      {"KOI8-R", "\xD0\x9C\xD0\xB8\xD1\x80", "\xED\xC9\xD2"},
      {"IBM037", "<a>Violin</a>", "\x4C\x81\x6E\xE5\x89\x96\x93\x89\x95\x4C\x61\x81\x6E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const Conversion encoded = System(c.encoding, "UTF-8", c.text);
    EXPECT_EQ(encoded.error, 0);
    EXPECT_EQ(encoded.out, c.bytes);
    const Conversion decoded = System("UTF-8", c.encoding, c.bytes);
    EXPECT_EQ(decoded.error, 0);
    EXPECT_EQ(decoded.out, c.text);
    EXPECT_EQ(System("UTF-32LE", c.encoding, c.bytes).out, System("UTF-32LE", "UTF-8", c.text).out);
  }
  const Conversion lacking =
      System("windows-1252", "UTF-8", "A\xC4\xA7");  // U+0127 is in no Western code page
  EXPECT_EQ(lacking.error, EILSEQ);
  EXPECT_EQ(lacking.taken, 1u);
  EXPECT_EQ(lacking.out, "A");
  const Conversion cut = System("windows-1252", "UTF-8", "A\xE2\x82");
  EXPECT_EQ(cut.error, EINVAL);
  EXPECT_EQ(cut.taken, 1u);
  const Conversion full = System("UTF-8", "windows-1252", "AB\x80");
  EXPECT_EQ(full.error, 0);
  EXPECT_EQ(full.out, "AB\xE2\x82\xAC");
}

TEST(TextConverterTest, EncodingsTheHostDoesNotCarryAreNotOpened) {
  for (const char* name : {"Shift_JIS", "windows-1252", "UTF-16", "UTF-8//IGNORE", "ISO-8859-15", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TextConverter::OpenBuiltIn(name, "UTF-8"), nullptr);
    EXPECT_EQ(TextConverter::OpenBuiltIn("UTF-8", name), nullptr);
  }
}

}  // namespace

/*
 * Checks the host call that turns a font number into a name, and the writer beneath it, by what
 * they return and by what they leave in the caller's buffer. Each case fills a buffer one guard
 * zone longer than kFontNameSize with '#', so the name, its terminator and any stray byte past the
 * name area all show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/api/HostApi.h"
#include "host/document/FontTable.h"
#include "support/TestInputs.h"

namespace {

using qxtest::kVersion;

constexpr int kGuard = 44;  // bytes past the name buffer that must stay untouched

// Any byte from kFontNameSize onward that is no longer '#' was written past the name area,
// including a terminator placed one byte too far.
bool GuardIntact(const char* buffer) {
  for (int i = quavix::kFontNameSize; i < quavix::kFontNameSize + kGuard; ++i)
    if (buffer[i] != '#') return false;
  return true;
}

TEST(FontApiTest, NamesTheTableFontsAndWritesTheEmptyNameForAnyOtherNumber) {
  struct Case {
    std::int32_t word;
    const char* name;
    std::int32_t result;
  };
  const Case cases[] = {
      {0, "Quavix Serif", 1},
      {1, "Quavix Notation", 1},
      {4, "Quavix Chord Symbols", 1},
      {0x30002, "Quavix Notation Text", 1},  // only the low half of the word is the number
      {5, "", 0},
      {-1, "", 0},
      {0x7FFF, "", 0},
  };
  for (const Case& c : cases) {
    char buffer[quavix::kFontNameSize + kGuard];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(host::api::FontNumToName(c.word, buffer, kVersion), c.result) << c.word;
    EXPECT_STREQ(buffer, c.name);
    EXPECT_TRUE(GuardIntact(buffer)) << c.word;
  }
  // A null buffer answers 0, as an unknown number does.
  EXPECT_EQ(host::api::FontNumToName(1, nullptr, kVersion), 0);
}

TEST(FontApiTest, ANameIsCutToTheBufferWithItsTerminator) {
  struct Case {
    std::size_t length;
    std::size_t written;
  };
  // The 256 and 1000 cases expect 255 characters, so a long name is cut and its terminator still
  // lands inside the name area.
  for (const Case c : {Case{0, 0}, Case{254, 254}, Case{255, 255}, Case{256, 255}, Case{1000, 255}}) {
    char buffer[quavix::kFontNameSize + kGuard];
    std::memset(buffer, '#', sizeof buffer);
    host::WriteFontName(std::string(c.length, 'n'), buffer);
    EXPECT_EQ(std::strlen(buffer), c.written) << c.length;
    EXPECT_TRUE(GuardIntact(buffer)) << c.length;
  }
}

}  // namespace

// The one UTF-8 check the reader, the writers and the reports share.
#include "host/support/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* what;
  std::string text;
  bool valid;    // IsValidUtf8
  bool xmlText;  // IsXmlText
};

TEST(Utf8Test, WellFormedSequencesAndXmlCharacters) {
  const Utf8Case cases[] = {
      {"ASCII with tab and line ends", "Vc.\t1\r\n", true, true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x99\xAF\xF0\x9D\x84\x9E", true, true},
      {"a control character", std::string("a\x01", 2), true, false},
      {"a NUL", std::string("a\0b", 3), true, false},
      {"U+FFFE, a noncharacter", "\xEF\xBF\xBE", true, false},
      {"a stray continuation byte", "\x80", false, false},
      {"a truncated sequence", "\xE2\x99", false, false},
      {"an overlong slash", "\xC0\xAF", false, false},
      {"an overlong three-byte form", "\xE0\x80\xAF", false, false},
      {"a high surrogate", "\xED\xA0\x80", false, false},
      {"a low surrogate", "\xED\xBF\xBF", false, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, false},
      {"Latin-1 bytes", "\xE9t\xE9", false, false},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(host::support::IsValidUtf8(c.text), c.valid) << c.what;
    EXPECT_EQ(host::support::IsXmlText(c.text), c.xmlText) << c.what;
  }
  EXPECT_EQ(host::support::Utf8SequenceLength("a\xF0\x9D\x84\x9E", 1), 4u);
  EXPECT_EQ(host::support::Utf8SequenceLength("a", 1), 0u);
}

}  // namespace

// The one UTF-8 check the reader, the writers and the reports share.
#include "host/support/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  const char* what;
  std::string text;
  bool valid;                                     // IsValidUtf8
  bool xmlText;                                   // IsXmlText
  std::size_t xmlTextLength = std::string::npos;  // XmlTextLength, where it is not the whole text
};

TEST(Utf8Test, WellFormedSequencesAndXmlCharacters) {
  const Utf8Case cases[] = {
      {"ASCII with tab and line ends", "Vc.\t1\r\n", true, true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x99\xAF\xF0\x9D\x84\x9E", true, true},
      {"a control character", std::string("a\x01", 2), true, false, 1},
      {"a NUL", std::string("a\0b", 3), true, false, 1},
      {"a vertical tab among the allowed tab and line ends", "\t\n\x0B\r", true, false, 2},
      {"U+001F, the last control character", "ab\x1F", true, false, 2},
      {"U+FFFE, a noncharacter", "ab\xEF\xBF\xBE", true, false, 2},
      {"a stray continuation byte", "\x80", false, false, 0},
      {"a truncated sequence", "\xC3\xA9\xE2\x99", false, false, 2},
      {"an overlong slash", "\xC0\xAF", false, false, 0},
      {"an overlong three-byte form", "\xE0\x80\xAF", false, false, 0},
      {"a high surrogate", "x\xED\xA0\x80", false, false, 1},
      {"a low surrogate", "\xED\xBF\xBF", false, false, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, false, 0},
      {"Latin-1 bytes", "\xE9t\xE9", false, false, 0},
      // Long ASCII runs are taken eight bytes at a time: what stops the
      // text must still be found at its own byte, wherever it falls.
      {"a control character after a long run of markup", "<note><pitch><step>C</step>\x01</pitch>", true,
       false, 27},
      {"characters of two and three bytes between long runs",
       "measure 12 of 40: \xC3\xA9t\xC3\xA9 and \xE2\x99\xAF\r\n\tin the key of the score", true, true},
      {"a noncharacter after a long run", "0123456789abcdef01234\xEF\xBF\xBE", true, false, 21},
      {"a stray byte inside a long run",
       "0123456789\xFF"
       "abcdefgh",
       false, false, 10},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(host::support::IsValidUtf8(c.text), c.valid) << c.what;
    EXPECT_EQ(host::support::IsXmlText(c.text), c.xmlText) << c.what;
    EXPECT_EQ(host::support::XmlTextLength(c.text), c.xmlText ? c.text.size() : c.xmlTextLength) << c.what;
  }
  EXPECT_EQ(host::support::Utf8SequenceLength("a\xF0\x9D\x84\x9E", 1), 4u);
  EXPECT_EQ(host::support::Utf8SequenceLength("a", 1), 0u);
}

// Words of ASCII that hold tabs and line ends pass whole; any other control
// character stops the text at its own byte, whatever else shares its word.
TEST(Utf8Test, ControlCharactersAreFoundAtEveryPlaceInAWord) {
  for (int control = 0; control < 0x20; ++control) {
    const bool allowed = control == '\t' || control == '\n' || control == '\r';
    // Line ends and tabs in the same words as the control character, which
    // takes every place: in the blocks of sixteen, of eight, and the bytes
    // after them.
    const std::string line = "\t<a>\r\n  </a>\n\t<b>x</b>\r\n<c>\xC3\xA9</c>\n";
    for (std::size_t at = 0; at < line.size(); ++at) {
      if ((static_cast<unsigned char>(line[at]) & 0x80) != 0) continue;  // not inside the two-byte character
      std::string text = line;
      text[at] = static_cast<char>(control);
      SCOPED_TRACE("byte " + std::to_string(control) + " at " + std::to_string(at));
      EXPECT_EQ(host::support::XmlTextLength(text), allowed ? text.size() : at);
    }
  }
}

// Each code point at the edges of the sequence lengths is encoded in as
// many bytes as the check measures, and decodes back to itself.
TEST(Utf8Test, CodePointsEncodeAndDecodeAtTheEdgesOfEachLength) {
  const struct {
    std::uint32_t point;
    std::size_t length;
  } cases[] = {{0x00, 1},   {0x7F, 1},   {0x80, 2},   {0x7FF, 2},   {0x800, 3},
               {0xD7FF, 3}, {0xE000, 3}, {0xFFFD, 3}, {0x10000, 4}, {0x10FFFF, 4}};
  for (const auto& c : cases) {
    char bytes[4];
    const std::size_t written = host::support::EncodeUtf8(c.point, bytes);
    const std::string_view text(bytes, written);
    EXPECT_EQ(written, c.length) << std::hex << c.point;
    EXPECT_EQ(host::support::Utf8SequenceLength(text, 0), c.length) << std::hex << c.point;
    EXPECT_EQ(host::support::CodePointAt(text, 0, written), c.point);
  }
}

}  // namespace

// Escaping for XML, HTML, JSON, JavaScript and the shell: what each keeps,
// what it escapes, and that whatever goes in, what comes out is well-formed.
#include "host/support/Escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "host/support/Utf8.h"

namespace {

using host::support::EscapeXmlAttribute;
using host::support::EscapeXmlText;
using host::support::JavaScriptString;
using host::support::JsonString;
using host::support::ShellQuote;

const std::string kReplacement = "\xEF\xBF\xBD";

// One input with its expected XML text, XML attribute and JSON outputs, and a label for failures.
struct EscapeCase {
  const char* what;
  std::string raw;
  std::string xmlText, xmlAttribute, json;
};

TEST(EscapeTest, EachFormatEscapesWhatItMustAndReplacesWhatItCannotHold) {
  const EscapeCase cases[] = {
      {"plain text", "Violin I", "Violin I", "Violin I", "\"Violin I\""},
      {"markup", "a <b> & 'c' \"d\"", "a &lt;b&gt; &amp; 'c' \"d\"",
       "a &lt;b&gt; &amp; &#39;c&#39; &quot;d&quot;", R"("a <b> & 'c' \"d\"")"},
      {"tab and line ends", "a\tb\nc\rd", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d", R"("a\tb\nc\rd")"},
      {"two, three and four bytes", "caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E",
       "caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E", "caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E",
       "\"caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E\""},
      {"control characters", std::string("bell\x07 nul\0 del\x7F", 15),
       "bell" + kReplacement + " nul" + kReplacement + " del\x7F",
       "bell" + kReplacement + " nul" + kReplacement + " del\x7F", R"("bell\u0007 nul\u0000 del\u007F")"},
      {"a sequence cut short", "cut \xC3", "cut " + kReplacement, "cut " + kReplacement, R"("cut \uFFFD")"},
      {"overlong and surrogate", "o \xC0\xAF s \xED\xA0\x80",
       "o " + kReplacement + kReplacement + " s " + kReplacement + kReplacement + kReplacement,
       "o " + kReplacement + kReplacement + " s " + kReplacement + kReplacement + kReplacement,
       R"("o \uFFFD\uFFFD s \uFFFD\uFFFD\uFFFD")"},
      {"U+FFFE, no XML character", "\xEF\xBF\xBE", kReplacement, kReplacement, "\"\xEF\xBF\xBE\""},
      {"line separators", "\xE2\x80\xA8|\xE2\x80\xA9", "\xE2\x80\xA8|\xE2\x80\xA9",
       "\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
      {"backslash and slash", "C:\\dir/x", "C:\\dir/x", "C:\\dir/x", R"("C:\\dir/x")"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapeXmlText(c.raw), c.xmlText) << c.what;
    EXPECT_EQ(EscapeXmlAttribute(c.raw), c.xmlAttribute) << c.what;
    EXPECT_EQ(JsonString(c.raw), c.json) << c.what;
  }
}

TEST(EscapeTest, AScriptStringCannotEndItsScriptElement) {
  EXPECT_EQ(JavaScriptString("</script><!-- \"x\"\n"), R"("\u003C/script\u003E\u003C!-- \"x\"\n")");
  EXPECT_EQ(JavaScriptString("\xE2\x80\xA8\x01\xFF"), R"("\u2028\u0001\uFFFD")");
}

// Whatever bytes go in, what comes out is UTF-8 that the format can hold,
// and nothing of the text can close what holds it.
TEST(EscapeTest, AnyBytesComeOutWellFormed) {
  // A fixed seed makes the 2000 rounds, each of 0 to 23 random bytes, the same on every run.
  std::mt19937 random(18);
  for (int round = 0; round < 2000; ++round) {
    std::string raw(static_cast<std::size_t>(random() % 24), '\0');
    for (char& c : raw) c = static_cast<char>(random() % 256);
    const std::string text = EscapeXmlText(raw), attribute = EscapeXmlAttribute(raw);
    EXPECT_TRUE(host::support::IsXmlText(text)) << round;
    EXPECT_TRUE(host::support::IsXmlText(attribute)) << round;
    EXPECT_EQ(text.find('<'), std::string::npos) << round;
    EXPECT_EQ(attribute.find_first_of("<\"'\n"), std::string::npos) << round;
    for (const std::string& literal : {JsonString(raw), JavaScriptString(raw)}) {
      EXPECT_TRUE(host::support::IsValidUtf8(literal)) << round;
      ASSERT_GE(literal.size(), 2u);
      const std::string inside = literal.substr(1, literal.size() - 2);
      for (std::size_t i = 0; i < inside.size(); ++i) {
        // The unsigned cast lets bytes at or above 0x80 pass, so only control bytes fail this
        // check.
        EXPECT_GE(static_cast<unsigned char>(inside[i]), 0x20) << round;
        if (inside[i] == '\\') {
          // Skipping the byte after a backslash lets an escaped quote through, while a bare quote
          // would end the literal early.
          ++i;  // an escape: the next character is part of it
        } else {
          EXPECT_NE(inside[i], '"') << round;
        }
      }
    }
  }
}

// A word made only of characters like these stays bare. The empty word, a space, a leading ~ or =
// and any apostrophe force single quotes. An apostrophe is written as a closing quote, a
// backslash-escaped apostrophe, then a reopening quote.
TEST(EscapeTest, ShellWordsAreQuotedOnlyWhenTheyNeedIt) {
  EXPECT_EQ(ShellQuote("build/dev/bin/libdrop2nds.so"), "build/dev/bin/libdrop2nds.so");
  EXPECT_EQ(ShellQuote("--measures=3-4,a+b@c%d"), "--measures=3-4,a+b@c%d");
  EXPECT_EQ(ShellQuote(""), "''");
  EXPECT_EQ(ShellQuote("my score.musicxml"), "'my score.musicxml'");
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellQuote("~/x"), "'~/x'");
  EXPECT_EQ(ShellQuote("=x"), "'=x'");
}

#if !defined(_WIN32)
// The quoted word, given to a shell, comes back as it was.
TEST(EscapeTest, AShellReadsAQuotedWordBackUnchanged) {
  const std::string words[] = {"plain",   "two words",          "it's", "'''",         "$HOME `id` $(id) \\n",
                               "a\nb\tc", "*?[x]{a,b}~!#&;|<>", "=x",   "caf\xC3\xA9", "-n"};
  for (const std::string& word : words) {
    // printf '%s' prints its argument with no added newline and no escape processing, so the
    // output should equal the word. The word -n is not taken as an option, because it is not the
    // format argument.
    const std::string command = "printf '%s' " + ShellQuote(word);
    FILE* shell = ::popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[256];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
      back.append(buffer, read);
    // A zero status shows that the shell parsed the quoted word without error.
    EXPECT_EQ(::pclose(shell), 0) << command;
    EXPECT_EQ(back, word) << command;
  }
}
#endif

}  // namespace

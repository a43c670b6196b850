#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCString.h"
#include "framework/text/FCStrings.h"
#include "host/document/FontTable.h"
#include "support/HostFixture.h"

namespace {

using host::HostFn;
using Texts = std::vector<std::string>;

std::unique_ptr<FCString> Text(const std::string& text) {
  auto string = std::make_unique<FCString>();
  string->SetCString(text.c_str());
  return string;
}

Texts Contents(FCStrings* strings) {
  Texts texts;
  for (int i = 0; i < strings->GetCount(); ++i) texts.emplace_back(strings->GetItemAt(i)->GetCString());
  return texts;
}

// The grammar through every operation: what trimming leaves, which tags are
// listed, and the size the tags leave in effect (size tags need no host).
TEST(FCTaggedTextTest, TagsRunFromALoneCaretToTheFirstClosingParenthesisOrTheEnd) {
  struct Case {
    std::string text;
    std::string trimmed;
    bool removed;
    Texts tags;
    short size;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"plain words", "plain words", false, {}, 12},
      {"", "", false, {}, 12},
      {"a (b, c) d", "a (b, c) d", false, {}, 12},           // separators outside tags are words
      {"a^^b", "a^b", false, {}, 12},
      {"^^", "^", false, {}, 12},
      {"^^^size(9)ok", "^ok", true, {"^size(9)"}, 9},
      {"^^^", "^", true, {"^"}, 12},                          // an escape, then a caret in last place
      {"ends^", "ends", true, {"^"}, 12},
      {"^size(9)", "", true, {"^size(9)"}, 9},
      {"^size(9)^size(11)", "", true, {"^size(9)", "^size(11)"}, 11},
      {"x^size(7", "x", true, {"^size(7"}, 7},                // unclosed: runs to the end
      {"x^size(7 more words", "x", true, {"^size(7 more words"}, 7},
      {"one ^size(10)two ^size(8)three", "one two three", true, {"^size(10)", "^size(8)"}, 8},
      {"^size(8)a^size(^^5)b", "ab", true, {"^size(8)", "^size(^^5)"}, 0},  // carets inside a tag are plain
      {"^size((,14,))x", ")x", true, {"^size((,14,)"}, 14},  // separator runs; the first ')' ends it
      {"^)", "", true, {"^)"}, 12},
      {"\xE9^size(9)\xE9", "\xE9\xE9", true, {"^size(9)"}, 9},
      {"  ^size(9)  ", "    ", true, {"^size(9)"}, 9},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto trimmed = Text(c.text);
    EXPECT_EQ(trimmed->TrimMorvelTags(), c.removed);
    EXPECT_EQ(trimmed->GetCString(), c.trimmed);
    EXPECT_EQ(trimmed->GetLength(), static_cast<int>(c.trimmed.size()));

    auto text = Text(c.text);
    const std::unique_ptr<FCStrings> tags(text->CreateMorvelStrings());
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(Contents(tags.get()), c.tags);
    EXPECT_EQ(tags->ClassName(), std::string("FCStrings"));

    const std::unique_ptr<FCFontInfo> font(text->CreateLastFontInfo());
    EXPECT_EQ(font->GetSize(), c.size);
    EXPECT_STREQ(font->GetName(), "");
    EXPECT_EQ(font->GetEffects(), 0);
    EXPECT_STREQ(text->GetCString(), c.text.c_str()) << "listing the tags leaves the text alone";
  }
}

TEST(FCTaggedTextTest, ComponentsAreTheTagCutAtSeparatorsWithNoEmptyPieces) {
  struct Case {
    std::string tag;
    bool listed;
    Texts components;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"^font(Times New Roman)", true, {"font", "Times New Roman"}},
      {"^font(,Arial)", true, {"font", "Arial"}},
      {"^a,,b((c))d", true, {"a", "b", "c", "d"}},
      {"^ font ( x )", true, {" font ", " x "}},      // spaces stay
      {"^font(x^y", true, {"font", "x^y"}},          // unclosed, with a caret inside
      {"^^", true, {"^"}},
      {"^size(9)tail", true, {"size", "9", "tail"}},
      {"^(", true, {}},                              // no name: a list with nothing in it
      {"^,()", true, {}},
      {"^", false, {}},
      {"", false, {}},
      {"font(x)", false, {}},
      {"x^font(y)", false, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    auto tag = Text(c.tag);
    const std::unique_ptr<FCStrings> components(tag->CreateMorvelComponents());
    ASSERT_EQ(components != nullptr, c.listed);
    if (components) {
      EXPECT_EQ(Contents(components.get()), c.components);
    }
  }
}

TEST(FCTaggedTextTest, TrimmingWorksOnUnitsAppendedOneByOneAndKeepsTheStorage) {
  FCString text;
  for (char unit : std::string("ab^nfx(1)cd^^e^")) text.Append(static_cast<unsigned short>(unit));
  const int capacity = text._GetCapacity();
  EXPECT_TRUE(text.TrimMorvelTags());
  EXPECT_STREQ(text.GetCString(), "abcd^e");
  EXPECT_EQ(text._GetCapacity(), capacity);
  text.Append('!');
  EXPECT_STREQ(text.GetCString(), "abcd^e!");

  // Units wider than a byte are words like any other.
  FCString wide;
  wide.Append(0x015E);  // low byte is a caret, but the unit is not one
  wide.Append('x');
  EXPECT_FALSE(wide.TrimMorvelTags());
  EXPECT_EQ(wide.GetLength(), 2);
  const std::unique_ptr<FCStrings> tags(wide.CreateMorvelStrings());
  EXPECT_EQ(tags->GetCount(), 0);
}

TEST(FCTaggedTextTest, AFontInfoStartsEmptyAtTwelveAndKeepsAtMostAFullNameBuffer) {
  FCFontInfo font;
  EXPECT_EQ(font.ClassName(), std::string("__FCBase"));
  EXPECT_STREQ(font.GetName(), "");
  EXPECT_EQ(font.GetSize(), 12);
  EXPECT_EQ(font.GetEffects(), 0);

  const std::string longName(quavix::kFontNameSize + 40, 'n');
  font.SetName(longName.c_str());
  EXPECT_EQ(std::string(font.GetName()), longName.substr(0, quavix::kFontNameSize - 1));
  font.SetName(nullptr);
  EXPECT_STREQ(font.GetName(), "");
}

class FCTaggedTextHostTest : public qxtest::HostTest {
 protected:
  std::unique_ptr<FCFontInfo> LastFont(const std::string& text) {
    return std::unique_ptr<FCFontInfo>(Text(text)->CreateLastFontInfo());
  }
  int HostAsks() { return exports().CallCount(HostFn::FontNumToName); }
};

TEST_F(FCTaggedTextHostTest, TheLastTagOfEachKindDecidesAndFontNumbersAreNamedByTheHost) {
  const std::string longName(300, 'L');
  struct Case {
    std::string text;
    std::string name;
    short size;
    short effects;
    int hostAsks;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"^font(Times)words^size(14)", "Times", 14, 0, 0},
      {"^fontTxt(Font1)^nfx(3)", host::FontName(1), 12, 3, 1},
      {"^font(Times)^size(10)^nfx(1)a^fontMus(Font2)^size(8)b^nfx(0)", host::FontName(2), 8, 0, 1},
      {"^fontMus(Font0)^font(Arial)", "Arial", 12, 0, 1},
      {"^font(Times New Roman)", "Times New Roman", 12, 0, 0},
      {"^font( Arial )", " Arial ", 12, 0, 0},
      {"^font(Times^^Bold)", "Times^^Bold", 12, 0, 0},
      {"^font(Arial)^font(Font7)", "Arial", 12, 0, 1},              // a number the host has no font for
      {"^font(Arial)^font(Font65537)", "Arial", 12, 0, 0},          // no 16-bit font number
      {"^font(Arial)^font(Font99999999999)", "Arial", 12, 0, 0},
      {"^font(Fontana)", "Fontana", 12, 0, 0},                      // a name that starts with Font
      {"^font(Font)", "Font", 12, 0, 0},
      {"^font(Font3x)", "Font3x", 12, 0, 0},
      {"^font(font1)^Font(Times)^SIZE(9)", "font1", 12, 0, 0},     // case matters
      {"^font(" + longName + ")", longName.substr(0, quavix::kFontNameSize - 1), 12, 0, 0},
      {"^size(9)^size(8", "", 8, 0, 0},                            // unclosed at the end
      {"^size(9)^size()^nfx(2)^nfx()^size", "", 9, 2, 0},        // no argument
      {"^font(Arial)^font()^font", "Arial", 12, 0, 0},
      {"^size(9)^(14)^,()^", "", 9, 0, 0},                          // no name
      {"^size(9)^size(big)^nfx(2)^nfx(-)", "", 0, 0, 0},           // not numbers: 0, as atoi reads them
      {"^size( 11pt)", "", 11, 0, 0},                              // read as atoi reads it
      {"^size(-3)", "", -3, 0, 0},
      {"^size(9)^size(32768)", "", SHRT_MIN, 0, 0},                // cut to 16 bits
      {"^size(9)^size(99999999999)", "", -1, 0, 0},                // the int range first, then 16 bits
      {"^size(9)^size(-32769)", "", SHRT_MAX, 0, 0},
      {"^size(32767)^nfx(-32768)", "", SHRT_MAX, SHRT_MIN, 0},
      {"^nfx(40000)", "", 12, static_cast<short>(static_cast<unsigned short>(40000)), 0},  // the unsigned spelling
      {"^nfx(1)^nfx(65536)", "", 12, 0, 0},
      {"^nfx(1)^nfx(-32769)", "", 12, SHRT_MAX, 0},
      {"^nfx(1)^size(9)^nfx(2)", "", 9, 2, 0},                      // kinds do not reset one another
      {"^bold(1)^size", "", 12, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int asked = HostAsks();
    const auto font = LastFont(c.text);
    EXPECT_EQ(std::string(font->GetName()), c.name);
    EXPECT_EQ(font->GetSize(), c.size);
    EXPECT_EQ(font->GetEffects(), c.effects);
    EXPECT_EQ(HostAsks() - asked, c.hostAsks);
  }
}

// A size or effects argument is read from its 8-bit form, as atoi reads it:
// a unit beyond 8 bits counts as its low byte.
TEST(FCTaggedTextTest, TagNumbersAreReadFromTheArgumentsEightBitForm) {
  struct Case {
    const char* tag;
    unsigned short unit;
    short size;
    short effects;
  };
  const Case cases[] = {
      {"^size(", 0xFF31, 1, 0},  // a fullwidth Q: its low byte is the digit 1
      {"^nfx(", 0xFF32, 12, 2},
      {"^size(", 0x0661, 0, 0},  // an Arabic-Indic digit one: its low byte is no digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    FCString text;
    text.SetCString(c.tag);
    text.Append(c.unit);
    text.Append(')');
    const std::unique_ptr<FCFontInfo> font(text.CreateLastFontInfo());
    EXPECT_EQ(font->GetSize(), c.size);
    EXPECT_EQ(font->GetEffects(), c.effects);
  }
}

TEST_F(FCTaggedTextHostTest, AFontNumberTheHostCannotNameLeavesTheNameAsItWas) {
  // The host fails the call.
  exports().FailNthCall(HostFn::FontNumToName, 1);
  EXPECT_STREQ(LastFont("^font(Arial)^font(Font1)")->GetName(), "Arial");
  EXPECT_STREQ(LastFont("^font(Arial)^font(Font1)")->GetName(), host::FontName(1));
}

TEST_F(FCTaggedTextHostTest, AHostWithoutFontNamesLeavesTheNameAsItWas) {
  exports().Withhold(HostFn::FontNumToName);
  EXPECT_STREQ(LastFont("^font(Arial)^font(Font1)")->GetName(), "Arial");
  EXPECT_STREQ(LastFont("^font(Font1)")->GetName(), "");
}

// A host that names every font with a full buffer and no terminator, or
// refuses after writing.
bool refuseFontNumbers = false;
std::int32_t fontNumberAsked = -1;
std::int32_t QXAPI UnrulyFontNumToName(std::int32_t number, void* name, std::uint32_t) {
  fontNumberAsked = number;
  if (refuseFontNumbers) {
    std::memcpy(name, "stale", 6);
    return 0;
  }
  std::memset(name, 'x', quavix::kFontNameSize);
  return 1;
}

TEST_F(FCTaggedTextHostTest, TheNameStaysInsideItsFieldWhateverTheHostWrites) {
  Provide("FX_FontNumToName", &UnrulyFontNumToName);
  refuseFontNumbers = false;
  EXPECT_EQ(std::string(LastFont("^font(Font32767)")->GetName()),
            std::string(quavix::kFontNameSize - 1, 'x'));
  EXPECT_EQ(fontNumberAsked, 32767);

  refuseFontNumbers = true;
  EXPECT_STREQ(LastFont("^font(Arial)^font(Font4)")->GetName(), "Arial");
  EXPECT_EQ(fontNumberAsked, 4);
}

}  // namespace

/*
 * Checks how the MusicXML reader turns a score's <defaults> into preference records and how the
 * page format is read back from them. Each test builds a one-part score around the given defaults
 * and reads it into an ImportedScore. It then compares the PageFormat read from the record store,
 * raw 16-bit words of the records, or the dump text against lengths converted from tenths to host
 * units. The scaling, or 7 mm per 40 tenths without one, sets how many units a tenth is.
 */
#include "host/musicxml/PreferenceRecords.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/ScoreDump.h"
#include "interface/PreferenceRecords.h"

namespace {

using host::PageFormat;
using host::musicxml::ImportedScore;
using quavix::prefs::OtherTag;

// A one-part score with the given <defaults> content (none when empty).
std::string Score(const std::string& defaults) {
  return R"(<?xml version="1.0"?>
<score-partwise version="4.0">)" +
         (defaults.empty() ? std::string() : "\n  <defaults>" + defaults + "</defaults>") + R"(
  <part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>1</divisions></attributes>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration></note>
    </measure>
  </part>
</score-partwise>
)";
}

// Reads into the caller's ImportedScore, so the test can inspect its records after the page format
// is taken from them.
PageFormat PageFormatRead(const std::string& defaults, ImportedScore& score) {
  host::musicxml::ReadMusicXml(Score(defaults), "preferences.musicxml", score);
  return host::ReadPageFormat(score.document.Records());
}

// For tests that need only the page format; the score is dropped on return.
PageFormat PageFormatRead(const std::string& defaults) {
  ImportedScore score;
  return PageFormatRead(defaults, score);
}

// Reads the given 16-bit word of the record with these tag letters under key 0xFFFE, low byte
// first, as a signed value. For example, bytes 0x30 0x75 give 30000. A missing record fails the
// test and gives 0, so the body is never read through a null pointer.
std::int16_t Word(const host::RecordStore& store, char c, char d, int word) {
  const std::string* body = store.Find(OtherTag(c, d), host::NumberedKey(0xFFFE));
  EXPECT_NE(body, nullptr);
  if (body == nullptr) return 0;
  return static_cast<std::int16_t>(static_cast<unsigned char>((*body)[2 * word]) |
                                   (static_cast<unsigned char>((*body)[2 * word + 1]) << 8));
}

// 8 mm for 40 tenths: a tenth is 0.2 mm, 20 host units.
const char* const kFullDefaults = R"(
    <scaling><millimeters>8</millimeters><tenths>40</tenths></scaling>
    <page-layout>
      <page-height>1500</page-height><page-width>1050</page-width>
      <page-margins type="both">
        <left-margin>70</left-margin><right-margin>60</right-margin>
        <top-margin>80</top-margin><bottom-margin>90</bottom-margin>
      </page-margins>
    </page-layout>
    <system-layout>
      <system-margins><left-margin>10</left-margin><right-margin>5</right-margin></system-margins>
      <system-distance>120</system-distance>
      <top-system-distance>70</top-system-distance>
    </system-layout>
    <staff-layout><staff-distance>65</staff-distance></staff-layout>
  )";

TEST(PreferenceRecordsTest, AScoreWithDefaultsGivesThePageFormatInHostUnits) {
  ImportedScore score;
  const PageFormat read = PageFormatRead(kFullDefaults, score);
  PageFormat expected;
  // At 8 mm per 40 tenths, a tenth is 20 units, so a 40-tenth staff is 800 and the 1500-tenth page
  // height is 30000.
  expected.staffHeight = 40 * 20;
  expected.pageHeight = 1500 * 20;
  expected.pageWidth = 1050 * 20;
  expected.topMargin = expected.evenTopMargin = 80 * 20;
  expected.leftMargin = expected.evenLeftMargin = 70 * 20;
  expected.bottomMargin = expected.evenBottomMargin = 90 * 20;
  expected.rightMargin = expected.evenRightMargin = 60 * 20;
  // Margins of type "both" give the left-hand pages the same values, and the flag for separate
  // left-hand margins stays 0.
  expected.evenMarginsOwn = 0;
  expected.systemLeftMargin = 10 * 20;
  expected.systemRightMargin = 5 * 20;
  expected.systemDistance = 120 * 20;
  expected.topSystemDistance = 70 * 20;
  expected.staffDistance = 65 * 20;
  EXPECT_EQ(read, expected);
  // As the words lie: a 32-bit value high half first.
  const host::RecordStore& store = score.document.Records();
  // The page height spans words 0 and 1 of record 14: high word 0, low word 30000.
  EXPECT_EQ(Word(store, '1', '4', 0), 0);
  EXPECT_EQ(Word(store, '1', '4', 1), 30000);
  // 800 is 40 tenths and 2400 is 120 tenths, each at 20 units.
  EXPECT_EQ(Word(store, '0', '2', 4), 800);
  EXPECT_EQ(Word(store, '1', '7', 3), 2400);
}

TEST(PreferenceRecordsTest, AScoreWithoutDefaultsGetsTheDocumentedDefaults) {
  ImportedScore score;
  const PageFormat read = PageFormatRead("", score);
  // Without <defaults>, the record store must still yield exactly a default-constructed
  // PageFormat.
  EXPECT_EQ(read, PageFormat{});
  EXPECT_EQ(read.pageHeight, 29700) << "A4 portrait";
  EXPECT_EQ(read.pageWidth, 21000);
  EXPECT_EQ(read.staffHeight, 700) << "7 mm";
  // Every preference record is there, six words, the words without a
  // meaning 0.
  const host::RecordStore& store = score.document.Records();
  // Each listed preference record is looked up under its own key field and incident, not only
  // 0xFFFE, and each body must be 12 bytes.
  for (const host::PreferenceRecordKey& kept : host::kPreferenceRecords) {
    const std::string* body =
        store.Find(OtherTag(kept.c, kept.d),
                   host::NumberedKey(static_cast<std::uint16_t>(kept.keyField), kept.incident));
    ASSERT_NE(body, nullptr) << kept.c << kept.d;
    EXPECT_EQ(body->size(), 12u);
  }
  // Words with no field behind them stay zero.
  EXPECT_EQ(Word(store, '0', '3', 0), 0);
  EXPECT_EQ(Word(store, '1', '3', 4), 0);
}

TEST(PreferenceRecordsTest, PartialAndSeparateDefaultsChangeOnlyWhatTheyGive) {
  // Only a scaling: the staff height; the page keeps its defaults.
  PageFormat scaled = PageFormatRead("<scaling><millimeters>6</millimeters><tenths>40</tenths></scaling>");
  // At 6 mm for 40 tenths, a 40-tenth staff is 600 units. Putting back the default staff height
  // and comparing the whole format shows nothing else moved.
  EXPECT_EQ(scaled.staffHeight, 600);
  scaled.staffHeight = PageFormat{}.staffHeight;
  EXPECT_EQ(scaled, PageFormat{});

  // Right- and left-hand pages apart; no scaling: 40 tenths are 7 mm.
  const PageFormat pages = PageFormatRead(R"(
    <page-layout>
      <page-margins type="odd"><left-margin>40</left-margin><right-margin>80</right-margin>
        <top-margin>120</top-margin><bottom-margin>160</bottom-margin></page-margins>
      <page-margins type="even"><left-margin>80</left-margin><right-margin>40</right-margin>
        <top-margin>160</top-margin><bottom-margin>120</bottom-margin></page-margins>
    </page-layout>)");
  // Without scaling, a tenth is 700 / 40 = 17.5 units, so 40, 80, 120 and 160 tenths give 700,
  // 1400, 2100 and 2800. The odd margins fill the main fields and the even ones fill the left-hand
  // fields, with the flag at 1.
  EXPECT_EQ(pages.leftMargin, 700);
  EXPECT_EQ(pages.rightMargin, 1400);
  EXPECT_EQ(pages.topMargin, 2100);
  EXPECT_EQ(pages.bottomMargin, 2800);
  EXPECT_EQ(pages.evenLeftMargin, 1400);
  EXPECT_EQ(pages.evenRightMargin, 700);
  EXPECT_EQ(pages.evenTopMargin, 2800);
  EXPECT_EQ(pages.evenBottomMargin, 2100);
  EXPECT_EQ(pages.evenMarginsOwn, 1);
  EXPECT_EQ(pages.pageHeight, PageFormat{}.pageHeight);
}

TEST(PreferenceRecordsTest, ConvertedLengthsRoundToTheNearestUnitAndBadValuesKeepTheDefaults) {
  struct Case {
    const char* defaults;
    // Pointer to the PageFormat field each case checks, read at the end with .*.
    std::int32_t PageFormat::*field;
    std::int32_t value;
    const char* why;
  };
  // At 15.875 units a tenth, -3 tenths is -47.625, which rounds to -48: the nearest unit, not
  // toward zero. A non-number or non-positive page height leaves A4's 29700. Zero tenths falls
  // back to 17.5 units a tenth, so 80 gives 1400. Staff layouts are taken in order, the first with
  // a distance wins, and spaces around its number are accepted. 40000 tenths at 17.5 is 700000,
  // which the 32-bit height holds and a 16-bit margin clamps to 32767.
  const Case cases[] = {
      // 6.35 mm for 40 tenths: a tenth is 15.875 units.
      {"<scaling><millimeters>6.35</millimeters><tenths>40</tenths></scaling>"
       "<page-layout><page-height>1000</page-height></page-layout>",
       &PageFormat::pageHeight, 15875, "exact"},
      {"<scaling><millimeters>6.35</millimeters><tenths>40</tenths></scaling>"
       "<system-layout><system-distance>3</system-distance></system-layout>",
       &PageFormat::systemDistance, 48, "47.625 rounds up"},
      {"<scaling><millimeters>6.35</millimeters><tenths>40</tenths></scaling>"
       "<system-layout><system-distance>-3</system-distance></system-layout>",
       &PageFormat::systemDistance, -48, "negative distances stay"},
      {"<page-layout><page-height>abc</page-height></page-layout>", &PageFormat::pageHeight, 29700,
       "not a number"},
      {"<page-layout><page-height>-5</page-height></page-layout>", &PageFormat::pageHeight, 29700,
       "not positive"},
      {"<scaling><millimeters>7</millimeters><tenths>0</tenths></scaling>"
       "<staff-layout><staff-distance>80</staff-distance></staff-layout>",
       &PageFormat::staffDistance, 1400, "no scaling from 0 tenths: 7 mm for 40"},
      {"<staff-layout number=\"2\"/><staff-layout number=\"1\"><staff-distance> 40 "
       "</staff-distance></staff-layout>",
       &PageFormat::staffDistance, 700, "the first staff layout that gives a distance"},
      // A page larger than a 16-bit word: the 32-bit height holds it.
      {"<page-layout><page-height>40000</page-height></page-layout>", &PageFormat::pageHeight, 700000,
       "two words"},
      // A 16-bit value beyond its word is clamped.
      {"<page-layout><page-margins><left-margin>40000</left-margin></page-margins></page-layout>",
       &PageFormat::leftMargin, 32767, "clamped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case reads a fresh score, so no case's defaults carry into the next.
    EXPECT_EQ(PageFormatRead(c.defaults).*c.field, c.value);
  }
}

TEST(PreferenceRecordsTest, TheDumpShowsThePreferenceWordsByName) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(Score(kFullDefaults), "preferences.musicxml", score);
  std::ostringstream text;
  host::musicxml::DumpText(score, text);
  // In the text dump, key 65534 is 0xFFFE. The page height 30000 is shown once for its two words,
  // and word 2 follows by number. The left-hand top margin is 80 tenths at 20 units, which is
  // 1600.
  EXPECT_NE(text.str().find("record ot14 key 65534 0 0 0: 12 bytes, page height 30000, word 2 0"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("record ot02 key 65534 0 0 0: 12 bytes, left-hand top margin 1600"),
            std::string::npos);
  // A word with no name behind it is shown by its number only.
  EXPECT_NE(text.str().find("record otFI key 11 0 0 0: 12 bytes, word 0 0"), std::string::npos);
  std::ostringstream json;
  host::musicxml::DumpJson(score, json);
  // The JSON dump names the words the same way; the page width 21000 is 1050 tenths at 20 units.
  EXPECT_NE(
      json.str().find(
          R"("tag": "ot15", "key": [65534, 0, 0, 0], "size": 12, "word 0": 0, "word 1": 0, "page width": 21000)"),
      std::string::npos)
      << json.str();
}

}  // namespace

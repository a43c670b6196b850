// Scores in every encoding their byte order mark or declaration names: read
// through UTF-8, written back in their own encoding with only the edited
// bytes changed, compared byte for byte with the conversion of what the
// same edits write into the UTF-8 file. Files whose bytes are not what they
// say, or not well-formed XML, are refused with the line and column.
#include "host/musicxml/SourceEncoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/SourcePatcher.h"
#include "host/musicxml/TextConverter.h"
#include "tests/musicxml/MarkingRecords.h"
#include "tests/musicxml/ScoreEdits.h"
#include "tests/musicxml/Transcoding.h"

namespace {

using host::NumberedKey;
using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;
using host::musicxml::ReadMusicXml;
using host::musicxml::WriteChanges;
using qxtest::Transcoded;

// Whether the system's converter reads and writes the encoding: every one
// the tests name where there is iconv; on Windows the Unicode encodings and
// the single-byte code pages, not Shift_JIS, GB18030 or ISO-2022-JP.
bool SystemConverts(const std::string& encoding) {
  return host::musicxml::TextConverter::Open(encoding, "UTF-8") != nullptr &&
         host::musicxml::TextConverter::Open("UTF-8", encoding) != nullptr;
}

// One part, named `name`, with a direction of that text between two
// notes: characters of the encoding before, among and after the edits.
std::string NamedScore(const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n"
         "  <part-list><score-part id=\"P1\"><part-name>" +
         name +
         "</part-name></score-part></part-list>\n"
         "  <part id=\"P1\"><measure number=\"1\">\n"
         "    <attributes><divisions>1</divisions></attributes>\n"
         "    <note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>\n"
         "    <direction><direction-type><words>" +
         name +
         "</words></direction-type></direction>\n"
         "    <note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration></note>\n"
         "    <note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration></note>\n"
         "  </measure></part>\n</score-partwise>\n";
}

// The message of the error the writer gives, or the text it writes.
std::string WrittenOrError(const ImportedScore& score) {
  try {
    return WriteChanges(score, "in").Text();
  } catch (const MusicXmlError& error) {
    return std::string("error: ") + error.what();
  }
}

// The same edits made to the UTF-8 score and to its conversion write the
// conversion of what the UTF-8 score writes, or the same error.
void ExpectEditsWrittenAsInUtf8(ImportedScore& utf8, ImportedScore& converted, const std::string& encoding) {
  const std::string fromUtf8 = WrittenOrError(utf8);
  const std::string written = WrittenOrError(converted);
  if (fromUtf8.compare(0, 7, "error: ") == 0) {
    EXPECT_EQ(written, fromUtf8);
    return;
  }
  const std::optional<std::string> expected = Transcoded(fromUtf8, encoding);
  ASSERT_TRUE(expected.has_value());
  EXPECT_TRUE(written == *expected) << "written:\n" << written << "\nexpected:\n" << *expected;
}

std::string PartName(const ImportedScore& score) { return score.staves.at(0).partName; }

TEST(SourceEncodingTest, EveryEncodingNamedIsReadAndWrittenBackInItsOwnBytes) {
  struct Case {
    std::string encoding;  // as converted to and declared
    std::string name;      // the part's name and the direction's words, in UTF-8
    std::string read;      // the encoding the host reads it in
  };
  const Case cases[] = {
      {"UTF-8", "Viol\xC3\xB3n \xE2\x99\xAF", "UTF-8"},
      // A character past U+FFFF is two 16-bit units, four bytes as in UTF-8.
      {"UTF-16LE", "Viol\xC3\xB3n \xE2\x99\xAF \xF0\x9D\x84\x9E", "UTF-16LE"},
      {"UTF-16BE", "Viol\xC3\xB3n \xE2\x99\xAF \xF0\x9D\x84\x9E", "UTF-16BE"},
      {"UTF-32LE", "Viol\xC3\xB3n \xF0\x9D\x84\x9E", "UTF-32LE"},
      {"ISO-8859-1", "Viol\xC3\xB3n", "ISO-8859-1"},
      {"windows-1252", "Viol\xC3\xB3n \xE2\x80\x93 1", "windows-1252"},
      {"Shift_JIS", "\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xAA\xE3\x83\xAA\xE3\x83\xB3", "Shift_JIS"},
      // Stateful: escape sequences shift between character sets.
      {"ISO-2022-JP", "\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xAA\xE3\x83\xAA\xE3\x83\xB3", "ISO-2022-JP"},
      {"GB18030", "\xE5\xB0\x8F\xE6\x8F\x90\xE7\x90\xB4", "GB18030"},
      // EBCDIC: not even the markup is ASCII.
      {"IBM037", "Violin", "IBM037"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    if (!SystemConverts(c.encoding)) {
      // A score declared in it is refused, naming it.
      ImportedScore refused;
      try {
        ReadMusicXml("<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>" + NamedScore("Violin"), "in",
                     refused);
        ADD_FAILURE() << "read";
      } catch (const MusicXmlError& error) {
        EXPECT_STREQ(error.what(), ("in: the declaration names the encoding " + c.encoding +
                                    ", which this host cannot read")
                                       .c_str());
      }
      continue;
    }
    const std::string text = NamedScore(c.name);
    const std::optional<std::string> bytes = Transcoded(text, c.encoding);
    ASSERT_TRUE(bytes.has_value());
    ImportedScore score;
    ReadMusicXml(*bytes, "in", score);
    EXPECT_EQ(score.encoding.Name(), c.read);
    EXPECT_EQ(PartName(score), c.name);
    const std::vector<qxtest::Expression> expressions = qxtest::ExpressionsOf(score.document.Records(), 1);
    ASSERT_EQ(expressions.size(), 1u);
    EXPECT_EQ(expressions[0].text, c.name);
    EXPECT_TRUE(WriteChanges(score, "in").Text() == *bytes) << "unchanged, it is written byte for byte";

    ImportedScore utf8;
    ReadMusicXml(text, "in", utf8);
    EXPECT_EQ(qxtest::PitchesOf(score), qxtest::PitchesOf(utf8));
    for (ImportedScore* edited : {&utf8, &score}) {
      qxtest::EditEntriesAllOver(edited->document);
      qxtest::EditMeasuresAllOver(edited->document.Records(), edited->document.MeasureCount());
    }
    ExpectEditsWrittenAsInUtf8(utf8, score, c.encoding);
  }
}

// Each corpus score as a UTF-16 file of either byte order and, where every
// character fits, as ISO-8859-1: read as the same document, written back
// unchanged byte for byte, and with notes, keys and barlines edited all
// over as the conversion of what the UTF-8 file writes.
TEST(SourceEncodingTest, EveryCorpusScoreInOtherEncodingsIsWrittenAsItsUtf8ResultConverted) {
  const std::vector<std::filesystem::path> corpus = qxtest::CorpusScores();
  for (const std::string encoding : {"UTF-16LE", "UTF-16BE", "ISO-8859-1"}) {
    std::size_t compared = 0;
    for (const std::filesystem::path& path : corpus) {
      SCOPED_TRACE(encoding + " " + path.filename().string());
      ImportedScore utf8;
      host::musicxml::ReadMusicXmlFile(path.string(), utf8);
      const std::optional<std::string> bytes = Transcoded(utf8.text.Whole(), encoding);
      if (!bytes) continue;  // a character ISO-8859-1 lacks
      ImportedScore converted;
      ReadMusicXml(*bytes, path.string(), converted);
      EXPECT_EQ(converted.encoding.Name(), encoding);
      EXPECT_EQ(qxtest::PitchesOf(converted), qxtest::PitchesOf(utf8));
      EXPECT_TRUE(WriteChanges(converted, "out").Text() == *bytes)
          << "unchanged, it is written byte for byte";
      for (ImportedScore* edited : {&utf8, &converted}) {
        qxtest::EditEntriesAllOver(edited->document);
        qxtest::EditMeasuresAllOver(edited->document.Records(), edited->document.MeasureCount());
      }
      ExpectEditsWrittenAsInUtf8(utf8, converted, encoding);
      ++compared;
    }
    // Every score is UTF-16 text; most fit ISO-8859-1.
    EXPECT_GE(compared, encoding == "ISO-8859-1" ? corpus.size() / 2 : corpus.size()) << encoding;
  }
}

// A renamed part keeps its file's encoding: a character the encoding lacks
// is written as a character reference, and reads back as itself.
TEST(SourceEncodingTest, ANameWithCharactersTheEncodingLacksIsWrittenWithCharacterReferences) {
  struct Case {
    std::string encoding;
    std::string name;     // the new name, in UTF-8
    std::string written;  // the <part-name> as written, in UTF-8 before conversion
  };
  const Case cases[] = {
      {"ISO-8859-1", "Viol\xC3\xB3n", "Viol\xC3\xB3n"},
      {"ISO-8859-1", "Violin \xC4\xA7 \xF0\x9D\x84\x9E", "Violin &#x127; &#x1D11E;"},
      {"US-ASCII", "Viol\xC3\xB3n & <1>", "Viol&#xF3;n &amp; &lt;1&gt;"},
      {"Shift_JIS", "Viol\xC3\xB3n \xE3\x83\x90", "Viol&#xF3;n \xE3\x83\x90"},
      {"UTF-16BE", "Violin \xC4\xA7 \xF0\x9D\x84\x9E", "Violin \xC4\xA7 \xF0\x9D\x84\x9E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding + " " + c.name);
    if (!SystemConverts(c.encoding)) continue;  // refused, as the test of every encoding checks
    const std::string text = NamedScore("Violin");
    ImportedScore score;
    ReadMusicXml(*Transcoded(text, c.encoding), "in", score);
    host::RecordStore& store = score.document.Records();
    store.Put(host::musicxml::kRawTextTag, NumberedKey(1), c.name + '\0');
    const std::string written = WriteChanges(score, "in").Text();

    std::string expected = text;
    expected.replace(expected.find("<part-name>Violin") + 11, 6, c.written);
    EXPECT_TRUE(written == *Transcoded(expected, c.encoding)) << written;
    ImportedScore reread;
    ReadMusicXml(written, "out", reread);
    EXPECT_EQ(PartName(reread), c.name);
  }
}

// Where XML allows a character reference, one stands for a character the
// encoding lacks; where it allows none, the edit is refused.
TEST(SourceEncodingTest, ACharacterTheEncodingLacksIsAReferenceOnlyWhereXmlAllowsOne) {
  struct Case {
    const char* edit;
    const char* written;  // empty: refused
  };
  const Case cases[] = {
      {"\xC4\xA7", "&#x127;"},
      {"<a b=\"\xC4\xA7\" c='>\xC4\xA7'>\xC4\xA7</a>", "<a b=\"&#x127;\" c='>&#x127;'>&#x127;</a>"},
      {"<!-- -> \xC3\xA9 -->\xC4\xA7", "<!-- -> \xE9 -->&#x127;"},
      {"<!-- \xC4\xA7 -->", ""},
      {"<![CDATA[ ]] \xC4\xA7 ]]>", ""},
      {"<?pi \xC4\xA7?>", ""},
      {"<\xC4\xA7/>", ""},
      {"<a \xC4\xA7=\"1\"/>", ""},
  };
  const std::string file = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    host::musicxml::SourceEncoding encoding;
    const std::string text = host::musicxml::SourceEncoding::Decode(file, "in.xml", encoding);
    const host::musicxml::SourceText source(text);
    host::musicxml::Patcher patcher(source, &encoding);
    const std::size_t at = text.find("</a>");
    patcher.Insert(at, c.edit);
    if (*c.written == '\0') {
      try {
        patcher.Apply();
        ADD_FAILURE() << "no error";
      } catch (const MusicXmlError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "in.xml: the character U+0127 cannot be written in ISO-8859-1 where XML allows no character "
            "reference");
      }
      continue;
    }
    EXPECT_EQ(patcher.Apply(), file.substr(0, file.size() - 4) + c.written + "</a>");
  }
}

// ASCII text in UTF-16 of either byte order, without a byte order mark.
std::string Utf16(const std::string& ascii, bool littleEndian) {
  std::string bytes;
  for (const char c : ascii) bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return bytes;
}

TEST(SourceEncodingTest, FilesThatAreNotWhatTheySayOrNotWellFormedAreRefusedWithTheirPlace) {
  const std::string score = "<score-partwise><part-list/></score-partwise>";
  const std::string littleMark = "\xFF\xFE";
  const std::string bigMark = "\xFE\xFF";
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // after "bad.musicxml: "
  };
  const Case cases[] = {
      // Bytes that are not their encoding's.
      {"invalid UTF-8", "<score-partwise>\n<part-list>\n  <a>Vl\xE9</a>",
       "bytes that are not valid UTF-8 at line 3, column 8"},
      {"a surrogate in UTF-8", "<a>\xED\xA0\x80</a>", "bytes that are not valid UTF-8 at line 1, column 4"},
      {"a control character", "<a>\r\n\x01</a>",
       "a character XML does not allow (U+0001) at line 2, column 1"},
      {"a noncharacter", "<a>\xEF\xBF\xBE</a>",
       "a character XML does not allow (U+FFFE) at line 1, column 4"},
      {"invalid in the declared encoding", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<a>\xE9</a>",
       "bytes that are not valid US-ASCII at line 2, column 4"},
      {"a lone UTF-16 surrogate",
       littleMark + Utf16("<a>", true) + std::string("\x00\xD8", 2) + Utf16("<", true),
       "bytes that are not valid UTF-16LE at line 1, column 4"},
      {"UTF-16 cut within a character", littleMark + Utf16("<a>\n", true) + "<",
       "the file ends within a character at line 2, column 1"},
      // Declarations that contradict the bytes.
      {"UTF-16 declared, UTF-8 written", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + score,
       "the declaration names the encoding UTF-16, but the file's bytes are UTF-8"},
      {"a UTF-16 mark, ISO-8859-1 declared",
       littleMark + Utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + score, true),
       "the file begins with a UTF-16LE byte order mark, but its declaration names the encoding ISO-8859-1"},
      {"a UTF-8 mark, UTF-16 declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + score,
       "the file begins with a UTF-8 byte order mark, but its declaration names the encoding UTF-16"},
      {"a big-endian mark, little-endian declared",
       bigMark + Utf16("<?xml version='1.0' encoding='UTF-16LE'?>" + score, false),
       "the file begins with a UTF-16BE byte order mark, but its declaration names the encoding UTF-16LE"},
      {"UTF-16 without a mark, ISO-8859-1 declared",
       Utf16("<?xml version='1.0' encoding='latin1'?>" + score, true),
       "the declaration names the encoding latin1, but the file's bytes are UTF-16LE"},
      {"an encoding iconv does not know", "<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?>" + score,
       "the declaration names the encoding X-NO-SUCH, which this host cannot read"},
      {"an option for iconv", "<?xml version=\"1.0\" encoding=\"UTF-8//IGNORE\"?>" + score,
       "the declaration names the encoding \"UTF-8//IGNORE\", which is no encoding name"},
      {"a decoder that combines letters", "<?xml version=\"1.0\" encoding=\"CP1258\"?>" + score,
       SystemConverts("CP1258") ? "the encoding CP1258 combines characters as it reads them"
                                : "the declaration names the encoding CP1258, which this host cannot read"},
      // Malformed XML, at its line whatever ends the lines.
      {"line 3 of CR lines", "<score-partwise>\r<part-list>\r</score-partwise>",
       "malformed XML at line 3, column 3: Start-end tags mismatch"},
      {"line 3 of CRLF lines", "<score-partwise>\r\n<part-list>\r\n</score-partwise>",
       "malformed XML at line 3, column 3: Start-end tags mismatch"},
      {"line 3 of LF lines", "<score-partwise>\n<part-list>\n</score-partwise>",
       "malformed XML at line 3, column 3: Start-end tags mismatch"},
      {"line 3 of a UTF-16 file",
       *Transcoded("<score-partwise>\r<part-list>\r\xC3\xA9</score-partwise>", "UTF-16BE"),
       "malformed XML at line 3, column 4: Start-end tags mismatch"},
      {"a second root element", score + "\n<score-partwise/>",
       "malformed XML at line 2, column 1: a second root element <score-partwise>"},
      {"text after the root", score + "\n\n  x",
       "malformed XML at line 3, column 3: text outside the root element"},
      {"CDATA before the root", "<![CDATA[x]]>" + score,
       "malformed XML at line 1, column 1: a CDATA section outside the root element"},
      {"a late declaration", score + "<?xml version=\"1.0\"?>",
       "malformed XML at line 1, column 46: an XML declaration that does not begin the file"},
      {"nothing but a comment", "<!-- -->", "malformed XML: no root element"},
      {"a reference to a surrogate",
       "<score-partwise>\n<part-list><score-part id=\"P1\"><part-name>&#xD800;</part-name></score-part>"
       "</part-list></score-partwise>",
       "malformed XML at line 2, column 43: a reference to a character XML does not allow"},
      {"a reference to a control character in an attribute",
       "<score-partwise>\n <part-list a=\"&#1;\"/></score-partwise>",
       "malformed XML at line 2, column 2: a reference to a character XML does not allow"},
      // The parser cuts its text at a NUL, where the tree cannot show it.
      {"a reference to U+0000 in text",
       "<score-partwise>\n<part-list><score-part id=\"P1\"><part-name>Vc&#0;.</part-name></score-part>"
       "</part-list></score-partwise>",
       "malformed XML at line 2, column 45: a reference to a character XML does not allow"},
      {"a reference to U+0000 in an attribute",
       "<score-partwise>\n <part-list a=\"&#x000;\"/></score-partwise>",
       "malformed XML at line 2, column 16: a reference to a character XML does not allow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedScore read;
    try {
      ReadMusicXml(c.bytes, "bad.musicxml", read);
      ADD_FAILURE() << "read";
    } catch (const MusicXmlError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.substr(0, 14 + c.message.size()), "bad.musicxml: " + c.message) << message;
    }
  }
}

// Where references are not parsed, "&#0;" is only text.
TEST(SourceEncodingTest, ANulReferenceInACommentOrCdataIsNoReference) {
  ImportedScore read;
  EXPECT_NO_THROW(ReadMusicXml(
      "<?xml version=\"1.0\"?>\n<!-- &#0; --><score-partwise version=\"4.0\"><part-list><score-part "
      "id=\"P1\">"
      "<part-name><![CDATA[&#0;]]></part-name></score-part></part-list><part id=\"P1\"><measure><attributes>"
      "<divisions>1</divisions></attributes><note><rest/><duration>4</duration></note></measure></part>"
      "<?pi &#x0;?></score-partwise>",
      "fine.musicxml", read));
}

TEST(SourceEncodingTest, LinesEndAtCrLfOrCrlfAndColumnsCountCharacters) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::string position;
  };
  const Case cases[] = {
      {"ab", 0, "line 1, column 1"},
      {"a\rb\r\nc\nd", 7, "line 4, column 1"},
      {"a\r\nb", 2, "line 1, column 3"},  // between CR and LF: still the first line
      {"\r\r\n\n", 4, "line 4, column 1"},
      {"\xC3\xA9\xE2\x99\xAF\xF0\x9D\x84\x9Ex", 9, "line 1, column 4"},
      {"\xEF\xBB\xBFx", 4, "line 1, column 2"},  // a byte order mark is no column
      {"ab", 10, "line 1, column 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::musicxml::LineAndColumn(c.text, c.offset), c.position) << c.text;
}

}  // namespace

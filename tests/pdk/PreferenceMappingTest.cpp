/*
 * Tests the layer that turns structure and array tags given to FX_LoadEData and FX_SaveEData into
 * reads and writes of host records, each a 12-byte body of six 16-bit words. A fixture opens a
 * document with preferences and offers helpers to read and write record words and to load or save
 * with a first key field k. It also filters the host calls the session logs, so tests can count
 * which records were read or written. mapPrefStruct supplies each structure's table, whose rows
 * give an offset and size in the structure, a record tag and key, a word index and a conversion.
 * The tests check table shape, field placement per conversion, change-only saves, array runs from
 * mapPrefTag, size limits and done marks, and some patch table rows in place with RowPatch undoing
 * the patch.
 */
#include "pdk/binding/PreferenceMapping.h"

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/document/DocumentPreferences.h"
#include "interface/PreferenceRecords.h"
#include "pdk/binding/HostFunctions.h"
#include "pdk/binding/PreferenceTables.h"
#include "support/HostFixture.h"

namespace {

using host::RecordKey;
using pdk::binding::preferences::makePrefsFourbyte;
using pdk::binding::preferences::makePrefsTwobytes;
using pdk::binding::preferences::MAP_ARRAY_CONVERSION;
using pdk::binding::preferences::mapPrefStruct;
using pdk::binding::preferences::mapPrefTag;
using pdk::binding::preferences::PREFERENCE_LOCATION_MAPRECORD;
using quavix::MakeTag;
using quavix::prefs::OtherTag;
using qxtest::kVersion;
using Words = std::array<std::int16_t, 6>;

// The nine structure tags, each packed from four characters by MakeTag; kStructures pairs each
// with the row count and byte size its table must have.
constexpr std::uint32_t kPageFormat = MakeTag('p', 'f', 'P', 'F');
constexpr std::uint32_t kExtract = MakeTag('p', 'f', 'E', 'X');
constexpr std::uint32_t kPlayback = MakeTag('p', 'f', 'P', 'L');
constexpr std::uint32_t kSmartShape = MakeTag('p', 'f', 'S', 'S');
constexpr std::uint32_t kPianoBrace = MakeTag('p', 'f', 'P', 'B');
constexpr std::uint32_t kRepeat = MakeTag('p', 'f', 'R', 'P');
constexpr std::uint32_t kMiscDoc = MakeTag('p', 'f', 'M', 'S');
constexpr std::uint32_t kSize = MakeTag('p', 'f', 'S', 'I');
constexpr std::uint32_t kDistance = MakeTag('p', 'f', 'D', 'P');

// Expected shape of one structure table: rows is the table's row count, and size is the full byte
// length a load fills and a save reads; name only labels traces.
struct Structure {
  std::uint32_t tag;
  const char* name;
  short rows;
  int size;
};
// As the preference tables are given: rows and structure size.
constexpr Structure kStructures[] = {
    {kPageFormat, "page format", 22, 48}, {kExtract, "extract", 25, 50},
    {kPlayback, "playback", 7, 14},       {kSmartShape, "smart shape", 43, 96},
    {kPianoBrace, "piano brace", 11, 44}, {kRepeat, "repeat", 20, 40},
    {kMiscDoc, "misc document", 49, 104}, {kSize, "size", 23, 54},
    {kDistance, "distance", 36, 76},
};

// Unpacks a tag into its four characters, most significant byte first, for failure messages.
std::string TagText(std::uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((tag >> shift) & 0xFF);
  return text;
}

// Key of a stored record, built from its key field and incident; a key field of -2 becomes 0xFFFE
// through the unsigned cast, as the page format test checks with KeyUnsigned16.
RecordKey OtherKey(short keyField, short incident) {
  return host::NumberedKey(static_cast<std::uint16_t>(keyField), incident);
}

// The k of a call: the first key field.
RecordKey CallKey(short k) { return host::NumberedKey(static_cast<std::uint16_t>(k)); }

// Lays six words into a 12-byte string in native byte order, the form in which the store holds a
// record body, so bodies can be compared byte for byte.
std::string Body(const Words& words) {
  std::string body(12, '\0');
  std::memcpy(body.data(), words.data(), 12);
  return body;
}

// Asks mapPrefStruct for a structure's table with k 0; a refusal is reported as a test failure but
// still returns, with the outputs as the call left them.
std::pair<PREFERENCE_LOCATION_MAPRECORD*, short> TableOf(std::uint32_t tag) {
  PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
  short rows = -1;
  EXPECT_TRUE(mapPrefStruct(tag, 0, &table, &rows)) << TagText(tag);
  return {table, rows};
}

// Puts a table row back as it was when the test ends.
class RowPatch {
 public:
  // Copies the row when built and writes the copy back when destroyed; the tables are writable and
  // shared, so a patched conversion, offset or word index would otherwise reach later tests.
  // Copying is disabled so that only one restore happens.
  explicit RowPatch(PREFERENCE_LOCATION_MAPRECORD& row) : row_(row), saved_(row) {}
  ~RowPatch() { row_ = saved_; }
  RowPatch(const RowPatch&) = delete;
  RowPatch& operator=(const RowPatch&) = delete;

 private:
  PREFERENCE_LOCATION_MAPRECORD& row_;
  PREFERENCE_LOCATION_MAPRECORD saved_;
};

// A save override that refuses every record.
std::int32_t QXAPI RefuseSave(std::uint32_t, void*, void*, std::int32_t, std::uint32_t) { return 0; }

// Each test starts from a freshly opened document built with preferences, so records changed in
// one test never reach another.
class PreferenceMappingTest : public qxtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Open(host::DocumentBuilder().Preferences());
  }
  // The document's record store, read and written directly to set up or check records without
  // going through the mapping.
  host::RecordStore& store() { return document().Records(); }

  // Reads the first 12 bytes of a record as words; a missing record adds a failure and yields all
  // zeros, and a body shorter than 12 bytes also yields zeros. The key defaults to key field -2,
  // incident 0.
  Words WordsOf(char c, char d, short keyField = -2, short incident = 0) {
    Words words{};
    const std::string* body = store().Find(OtherTag(c, d), OtherKey(keyField, incident));
    EXPECT_NE(body, nullptr) << "ot" << c << d;
    if (body != nullptr && body->size() >= 12) std::memcpy(words.data(), body->data(), 12);
    return words;
  }
  // Creates or replaces the record's whole body with these six words.
  void SetWords(char c, char d, const Words& words, short keyField = -2, short incident = 0) {
    store().Put(OtherTag(c, d), OtherKey(keyField, incident), Body(words));
  }
  // Read-modify-write of one word: the other five words of the record keep their values, and a
  // missing record is first read as zeros.
  void SetWord(char c, char d, int word, std::int16_t value, short keyField = -2, short incident = 0) {
    Words words = WordsOf(c, d, keyField, incident);
    words[static_cast<std::size_t>(word)] = value;
    SetWords(c, d, words, keyField, incident);
  }

  // Gives every kept record distinct words, each above 255 so that a low
  // byte differs from its word: record r, word w holds 100 * (r + 1) + w + 1.
  std::map<std::pair<std::uint32_t, RecordKey>, Words> FillWithMarkers() {
    std::map<std::pair<std::uint32_t, RecordKey>, Words> filled;
    int r = 0;
    // Records are numbered in kPreferenceRecords order, so the third record (r = 2) holds 301 to
    // 306; the returned map, keyed by tag and key, gives tests the expected words of every record.
    for (const host::PreferenceRecordKey& kept : host::kPreferenceRecords) {
      Words words{};
      for (int w = 0; w < 6; ++w)
        words[static_cast<std::size_t>(w)] = static_cast<std::int16_t>(100 * (r + 1) + w + 1);
      SetWords(kept.c, kept.d, words, kept.keyField, kept.incident);
      filled[{OtherTag(kept.c, kept.d), OtherKey(kept.keyField, kept.incident)}] = words;
      ++r;
    }
    return filled;
  }

  // The key is built from k alone; size is in and out, so a load may shrink it to the bytes
  // filled. The result is 1 when the call is handled and 0 when refused or left to the host, as
  // the tests below expect.
  short Load(std::uint32_t tag, short k, void* buffer, QxLong& size) {
    RecordKey key = CallKey(k);
    return FX_LoadEData(tag, key.data(), buffer, &size, kVersion);
  }
  // The version defaults to kVersion; passing a lower one shows how saves from older callers are
  // routed.
  short Save(std::uint32_t tag, short k, void* buffer, QxLong size, QxULong version = kVersion) {
    RecordKey key = CallKey(k);
    return FX_SaveEData(tag, key.data(), buffer, size, version);
  }
  // Pre-fills with 0xEE so any byte the load does not write stays visible, and expects success
  // with the size left at the full structure size.
  std::vector<unsigned char> LoadStructure(std::uint32_t tag, int size) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size), 0xEE);
    QxLong capacity = size;
    EXPECT_EQ(Load(tag, 0, buffer.data(), capacity), 1) << TagText(tag);
    EXPECT_EQ(capacity, size) << TagText(tag);
    return buffer;
  }

  // Filters the host calls logged since index first by function name; callers take CallCount
  // before the action they want to inspect.
  std::vector<host::Session::RecordCall> CallsSince(std::size_t first, const char* function) {
    std::vector<host::Session::RecordCall> calls;
    const auto& all = session().RecordCalls();
    for (std::size_t i = first; i < all.size(); ++i) {
      if (all[i].function == function) calls.push_back(all[i]);
    }
    return calls;
  }
  std::size_t CallCount() { return session().RecordCalls().size(); }
};

// memcpy reads fields at any offset without alignment concerns, in native byte order, the same
// order Body uses.
std::int16_t Field16(const std::vector<unsigned char>& buffer, int offset) {
  std::int16_t value = 0;
  std::memcpy(&value, buffer.data() + offset, sizeof value);
  return value;
}
std::int32_t Field32(const std::vector<unsigned char>& buffer, int offset) {
  std::int32_t value = 0;
  std::memcpy(&value, buffer.data() + offset, sizeof value);
  return value;
}
void SetField16(std::vector<unsigned char>& buffer, int offset, std::int16_t value) {
  std::memcpy(buffer.data() + offset, &value, sizeof value);
}
void SetField32(std::vector<unsigned char>& buffer, int offset, std::int32_t value) {
  std::memcpy(buffer.data() + offset, &value, sizeof value);
}

// For every structure: row count, row sizes and conversions, that the rows tile the structure
// exactly once, and that the records all tables name are exactly the records the host keeps, each
// 12 bytes long.
TEST_F(PreferenceMappingTest, EachTableHasTheRowsAndSizeOfItsStructureAndNamesOnlyRecordsTheHostKeeps) {
  std::set<std::pair<std::uint32_t, RecordKey>> named;
  for (const Structure& s : kStructures) {
    SCOPED_TRACE(s.name);
    const auto [table, rows] = TableOf(s.tag);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(rows, s.rows);
    // The fields cover the structure once each, without gaps.
    std::vector<int> cover(static_cast<std::size_t>(s.size), 0);
    // A byte total equal to the size alone could hide an overlap balanced by a gap; the cover
    // vector below catches both.
    int total = 0;
    for (short r = 0; r < rows; ++r) {
      const PREFERENCE_LOCATION_MAPRECORD& row = table[r];
      SCOPED_TRACE("row " + std::to_string(r));
      total += row.size;
      ASSERT_TRUE(row.size == 2 || row.size == 4);
      ASSERT_GE(row.offset, 0);
      ASSERT_LE(row.offset + row.size, s.size);
      for (int b = row.offset; b < row.offset + row.size; ++b) ++cover[static_cast<std::size_t>(b)];
      // 4-byte fields take a word pair, high half first; 2-byte fields one word.
      if (row.size == 4) {
        EXPECT_EQ(row.conversion, pdk::binding::preferences::MAPCONV_HIGH_FIRST);
        // A word pair from word 4 uses words 4 and 5, the last of the six, so 4 is the highest
        // start for a 4-byte field.
        EXPECT_TRUE(row.wordIndex >= 0 && row.wordIndex <= 4);
      } else {
        EXPECT_TRUE(row.conversion == pdk::binding::preferences::MAPCONV_WORD ||
                    row.conversion == pdk::binding::preferences::MAPCONV_INVERTED ||
                    row.conversion == pdk::binding::preferences::MAPCONV_LOW_BYTE);
        EXPECT_TRUE(row.wordIndex >= 0 && row.wordIndex <= 5);
      }
      // A stored key field of 0 stands for the default -2, so such rows name records keyed 0xFFFE;
      // rows with their own key field, such as the smart shape rows on 11 and 12, keep it.
      const short keyField = row.keyField == 0 ? -2 : row.keyField;
      named.insert({OtherTag(row.tagChar3, row.tagChar4), OtherKey(keyField, row.incident)});
    }
    EXPECT_EQ(total, s.size);
    // Any overlapping byte would count 2 and any gap 0, so all ones means every byte belongs to
    // exactly one field.
    EXPECT_EQ(cover, std::vector<int>(static_cast<std::size_t>(s.size), 1));
  }
  // The host keeps exactly the records the tables name.
  std::set<std::pair<std::uint32_t, RecordKey>> kept;
  for (const host::PreferenceRecordKey& record : host::kPreferenceRecords)
    kept.insert({OtherTag(record.c, record.d), OtherKey(record.keyField, record.incident)});
  EXPECT_EQ(named, kept);
  for (const auto& [tag, key] : kept) {
    const std::string* body = store().Find(tag, key);
    ASSERT_NE(body, nullptr) << TagText(tag);
    EXPECT_EQ(body->size(), 12u);
  }
}

// Tags that are not structures make mapPrefStruct return false and set the outputs to null and 0,
// while page format with k 1 returns false but leaves the caller's values.
TEST_F(PreferenceMappingTest, OnlyTheNineStructureTagsAreStructures) {
  PREFERENCE_LOCATION_MAPRECORD marker{};
  for (const std::uint32_t tag :
       {MakeTag('p', 'f', 'T', 'X'), OtherTag('1', '4'), MakeTag('S', 'O', 'M', 'S')}) {
    PREFERENCE_LOCATION_MAPRECORD* table = &marker;
    short rows = 5;
    EXPECT_FALSE(mapPrefStruct(tag, 0, &table, &rows)) << TagText(tag);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(rows, 0);
  }
  // Page format with another first key field is no structure, and the
  // outputs stay as the caller set them.
  PREFERENCE_LOCATION_MAPRECORD* table = &marker;
  short rows = 5;
  EXPECT_FALSE(mapPrefStruct(kPageFormat, 1, &table, &rows));
  EXPECT_EQ(table, &marker);
  EXPECT_EQ(rows, 5);
}

// One field of a structure and where the tables put it.
enum class Kind { kWord, kLong, kLowByte, kInverted };
// A sampled field: which structure and offset, the record it comes from (tag characters, key
// field, incident), the word index and how the field is derived from the word or word pair.
struct Spot {
  std::uint32_t tag;
  int offset;
  char c, d;
  short keyField, incident;
  int word;
  Kind kind;
};
// clang-format off
const Spot kSpots[] = {
    {kPageFormat, 0, '1', '4', -2, 0, 0, Kind::kLong},
    {kPageFormat, 8, '3', '9', -2, 0, 2, Kind::kWord},
    {kPageFormat, 30, '1', '7', -2, 0, 3, Kind::kWord},
    {kPageFormat, 32, '1', '7', -2, 0, 2, Kind::kWord},
    {kPageFormat, 46, '0', '3', -2, 0, 1, Kind::kWord},
    {kExtract, 0, '7', '7', -2, 4, 1, Kind::kWord},
    {kExtract, 20, '7', '7', -2, 5, 5, Kind::kWord},
    {kExtract, 46, '7', '7', -2, 7, 4, Kind::kWord},
    {kExtract, 44, '7', '7', -2, 8, 1, Kind::kWord},
    {kPlayback, 0, '1', '3', -2, 0, 1, Kind::kWord},
    {kPlayback, 6, '3', '6', -2, 0, 5, Kind::kWord},
    {kPlayback, 12, '3', '7', -2, 0, 2, Kind::kWord},
    {kSmartShape, 12, 'F', 'I', 12, 0, 4, Kind::kWord},
    {kSmartShape, 20, 'F', 'I', 12, 0, 2, Kind::kLong},
    {kSmartShape, 28, '1', '2', -2, 0, 5, Kind::kLowByte},
    {kSmartShape, 56, '5', '3', -2, 1, 3, Kind::kWord},
    {kSmartShape, 94, '9', '7', -2, 1, 3, Kind::kWord},
    {kPianoBrace, 0, '6', '5', -2, 0, 2, Kind::kLong},
    {kPianoBrace, 28, '6', '0', -2, 0, 0, Kind::kLong},
    {kPianoBrace, 40, '4', '5', -2, 0, 4, Kind::kLong},
    {kRepeat, 10, '7', '0', -2, 0, 5, Kind::kWord},
    {kRepeat, 24, '0', '5', -2, 0, 3, Kind::kWord},
    {kRepeat, 38, '7', '2', -2, 0, 5, Kind::kWord},
    {kMiscDoc, 12, '3', '6', -2, 0, 1, Kind::kInverted},
    {kMiscDoc, 42, '4', '1', -2, 2, 1, Kind::kWord},
    {kMiscDoc, 54, '1', '9', -2, 0, 5, Kind::kLowByte},
    {kMiscDoc, 96, '4', '1', -2, 1, 3, Kind::kLong},
    {kMiscDoc, 102, 'F', 'I', 10, 0, 2, Kind::kWord},
    {kSize, 4, '6', '8', -2, 0, 2, Kind::kLong},
    {kSize, 16, '1', '4', -2, 0, 2, Kind::kWord},
    {kSize, 52, '6', '9', -2, 0, 0, Kind::kWord},
    {kDistance, 18, '6', '8', -2, 0, 4, Kind::kLong},
    {kDistance, 72, '7', '7', -2, 4, 0, Kind::kWord},
    {kDistance, 74, '0', '1', -2, 0, 5, Kind::kWord},
};
// clang-format on

std::string Describe(const Spot& spot) {
  // Label of a spot for traces, such as the structure tag, offset and source record.
  return TagText(spot.tag) + " offset " + std::to_string(spot.offset) + " from ot" + spot.c + spot.d;
}

// Loads every structure over the marker words and checks that each record is read once with size
// 12 and version kVersion, that nothing is saved, and that each sampled field holds what its
// conversion makes of the markers.
TEST_F(PreferenceMappingTest, EachStructureLoadsItsFieldsFromTheirRecordsReadingEachRecordOnce) {
  const auto filled = FillWithMarkers();
  for (const Structure& s : kStructures) {
    SCOPED_TRACE(s.name);
    const std::size_t first = CallCount();
    const std::vector<unsigned char> buffer = LoadStructure(s.tag, s.size);
    std::set<std::pair<std::uint32_t, RecordKey>> read;
    for (const auto& call : CallsSince(first, "LoadEData")) {
      EXPECT_TRUE(read.insert({call.tag, call.key}).second) << "read twice: " << TagText(call.tag);
      EXPECT_EQ(call.size, 12);
      EXPECT_EQ(call.version, kVersion);
    }
    EXPECT_TRUE(CallsSince(first, "SaveEData").empty());
    for (const Spot& spot : kSpots) {
      if (spot.tag != s.tag) continue;
      SCOPED_TRACE(Describe(spot));
      const Words& words = filled.at({OtherTag(spot.c, spot.d), OtherKey(spot.keyField, spot.incident)});
      const auto w = static_cast<std::size_t>(spot.word);
      switch (spot.kind) {
        case Kind::kWord:
          EXPECT_EQ(Field16(buffer, spot.offset), words[w]);
          break;
        case Kind::kLong:
          // High word first: marker words 301 and 302 give 301 * 65536 + 302 = 19726638.
          EXPECT_EQ(Field32(buffer, spot.offset), words[w] * 65536 + words[w + 1]);
          break;
        case Kind::kLowByte:
          // Markers are all positive, so % 256 is the low byte; 1106, for example, gives 82.
          EXPECT_EQ(Field16(buffer, spot.offset), words[w] % 256);
          break;
        case Kind::kInverted:
          // No marker is 0, so every inverted field loads as 0.
          EXPECT_EQ(Field16(buffer, spot.offset), 0) << "the word is not 0";
          break;
      }
    }
  }
}

// Changes each sampled field of a structure, saves it, and checks that exactly the records behind
// those fields are written, each once, and that every kept record then holds its expected words.
TEST_F(PreferenceMappingTest, EachStructureSavesItsChangedFieldsBackAndWritesOnlyTheirRecords) {
  auto expected = FillWithMarkers();
  for (const Structure& s : kStructures) {
    SCOPED_TRACE(s.name);
    std::vector<unsigned char> buffer = LoadStructure(s.tag, s.size);
    std::set<std::pair<std::uint32_t, RecordKey>> changedRecords;
    for (const Spot& spot : kSpots) {
      if (spot.tag != s.tag) continue;
      const std::pair<std::uint32_t, RecordKey> record{OtherTag(spot.c, spot.d),
                                                       OtherKey(spot.keyField, spot.incident)};
      changedRecords.insert(record);
      Words& words = expected.at(record);
      const auto w = static_cast<std::size_t>(spot.word);
      switch (spot.kind) {
        case Kind::kWord:
          // Distinct per offset, e.g. offset 8 stores -1008, so a value landing in the wrong word
          // would show.
          SetField16(buffer, spot.offset, static_cast<std::int16_t>(-1000 - spot.offset));
          words[w] = static_cast<std::int16_t>(-1000 - spot.offset);
          break;
        case Kind::kLong:
          // High word -3 and low word 4 + offset; offset 0 gives -196608 + 4 = -196604, split into
          // words -3 and 4.
          SetField32(buffer, spot.offset, -3 * 65536 + 4 + spot.offset);
          words[w] = -3;
          words[w + 1] = static_cast<std::int16_t>(4 + spot.offset);
          break;
        case Kind::kLowByte:
          // Field 200 is stored as its low byte sign-extended, 0xC8, that is -56.
          SetField16(buffer, spot.offset, 200);
          words[w] = -56;
          break;
        case Kind::kInverted:
          // Any nonzero inverted field is stored as 0.
          SetField16(buffer, spot.offset, 1);
          words[w] = 0;
          break;
      }
    }
    const std::size_t first = CallCount();
    EXPECT_EQ(Save(s.tag, 0, buffer.data(), s.size), 1);
    std::set<std::pair<std::uint32_t, RecordKey>> written;
    for (const auto& call : CallsSince(first, "SaveEData")) {
      EXPECT_TRUE(written.insert({call.tag, call.key}).second) << "written twice: " << TagText(call.tag);
      EXPECT_EQ(call.size, 12);
      EXPECT_EQ(call.version, kVersion);
    }
    // Records whose fields were not changed must not be written at all, not even with their own
    // words.
    EXPECT_EQ(written, changedRecords);
    // Every record holds what it should, and nothing else moved.
    for (const auto& [record, words] : expected) {
      const std::string* body = store().Find(record.first, record.second);
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(*body, Body(words)) << TagText(record.first);
    }
    // Saved again unchanged, nothing is written.
    const std::size_t again = CallCount();
    EXPECT_EQ(Save(s.tag, 0, buffer.data(), s.size), 1);
    EXPECT_TRUE(CallsSince(again, "SaveEData").empty());
  }
}

// makePrefsFourbyte builds a 32-bit value from a word pair and makePrefsTwobytes splits it back;
// LOW_FIRST swaps which word is high. The case (0x7FFF, -1) gives 0x7FFFFFFF, showing the low word
// taken as unsigned, and (-1, -2) gives -2.
TEST_F(PreferenceMappingTest, TheWordPairConversionsBuildAndSplitThirtyTwoBitValues) {
  using pdk::binding::preferences::MAPCONV_HIGH_FIRST;
  using pdk::binding::preferences::MAPCONV_LOW_FIRST;
  struct Case {
    short word, nextWord;
    MAP_ARRAY_CONVERSION kind;
    std::int32_t value;
  };
  const Case cases[] = {
      {1, 2, MAPCONV_HIGH_FIRST, 1 * 65536 + 2},    {1, 2, MAPCONV_LOW_FIRST, 2 * 65536 + 1},
      {-1, 0, MAPCONV_HIGH_FIRST, -65536},          {0, -1, MAPCONV_LOW_FIRST, -65536},
      {3, 4, MAPCONV_HIGH_FIRST, 3 * 65536 + 4},    {-1, -2, MAPCONV_HIGH_FIRST, -2},
      {0x7FFF, -1, MAPCONV_HIGH_FIRST, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.word) + ", " + std::to_string(c.nextWord) + " kind " +
                 std::to_string(c.kind));
    EXPECT_EQ(makePrefsFourbyte(c.word, c.nextWord, c.kind), c.value);
    short word = 99;
    short nextWord = 99;
    makePrefsTwobytes(c.value, &word, &nextWord, c.kind);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(nextWord, c.nextWord);
  }
  // Kinds without a word pair: the value is 0 and no word is stored.
  for (const auto kind :
       {pdk::binding::preferences::MAPCONV_WORD, pdk::binding::preferences::MAPCONV_INVERTED,
        pdk::binding::preferences::MAPCONV_LOW_BYTE, static_cast<MAP_ARRAY_CONVERSION>(9)}) {
    // Even kind 9, outside the named kinds, yields 0 and leaves both words as they were.
    EXPECT_EQ(makePrefsFourbyte(1, 2, kind), 0) << kind;
    short word = 7;
    short nextWord = 8;
    makePrefsTwobytes(0x00030004, &word, &nextWord, kind);
    EXPECT_EQ(word, 7) << kind;
    EXPECT_EQ(nextWord, 8) << kind;
  }
}

// Inverted fields load 1 for word 0 and 0 for anything else; low-byte fields load the word's low
// byte. Saves store an inverted field of 0 as word 1, and store a low-byte field sign-extended
// from its low byte.
TEST_F(PreferenceMappingTest, InvertedAndLowByteFieldsConvertBothWays) {
  const int inverted = 12;  // misc document, from ot36 word 1
  const int lowByte = 28;   // smart shape, from ot12 word 5
  struct LoadCase {
    std::int16_t word;
    std::int16_t invertedField, lowByteField;
  };
  // Word 456 loads 200 (456 - 256), and -56, 0xFFC8, also loads 200.
  for (const LoadCase& c : {LoadCase{0, 1, 0}, LoadCase{5, 0, 5}, LoadCase{456, 0, 200},
                            LoadCase{-56, 0, 200}, LoadCase{1, 0, 1}}) {
    SCOPED_TRACE("word " + std::to_string(c.word));
    SetWord('3', '6', 1, c.word);
    SetWord('1', '2', 5, c.word);
    EXPECT_EQ(Field16(LoadStructure(kMiscDoc, 104), inverted), c.invertedField);
    EXPECT_EQ(Field16(LoadStructure(kSmartShape, 96), lowByte), c.lowByteField);
  }
  struct SaveCase {
    std::int16_t before, field, after;
  };
  // Inverted: 0 is stored as 1, anything else as 0.
  for (const SaveCase& c :
       {SaveCase{0, 0, 1}, SaveCase{0, 7, 0}, SaveCase{5, 7, 0}, SaveCase{1, 1, 0}, SaveCase{5, 1, 0}}) {
    // The before word sets what the load shows, so the save sees a change: word 5 loads field 0,
    // and setting the field to 1 stores word 0.
    SCOPED_TRACE("inverted: word " + std::to_string(c.before) + ", field " + std::to_string(c.field));
    SetWord('3', '6', 1, c.before);
    std::vector<unsigned char> buffer = LoadStructure(kMiscDoc, 104);
    SetField16(buffer, inverted, c.field);
    EXPECT_EQ(Save(kMiscDoc, 0, buffer.data(), 104), 1);
    EXPECT_EQ(WordsOf('3', '6')[1], c.after);
  }
  // Low byte: stored sign-extended.
  for (const SaveCase& c :
       {SaveCase{0, 200, -56}, SaveCase{0, 100, 100}, SaveCase{7, 0x1FF, -1}, SaveCase{-56, 127, 127}}) {
    // Only the field's low byte counts: 0x1FF keeps 0xFF and stores -1, while 127 stays 127.
    SCOPED_TRACE("low byte: word " + std::to_string(c.before) + ", field " + std::to_string(c.field));
    SetWord('1', '2', 5, c.before);
    std::vector<unsigned char> buffer = LoadStructure(kSmartShape, 96);
    SetField16(buffer, lowByte, c.field);
    EXPECT_EQ(Save(kSmartShape, 0, buffer.data(), 96), 1);
    EXPECT_EQ(WordsOf('1', '2')[5], c.after);
  }
}

// A load followed by a save of the same fields changes no record, not even
// one whose word holds more than its field shows.
TEST_F(PreferenceMappingTest, AnUnchangedSaveRewritesNoRecord) {
  // Words that load as a different field value (5 to 0, 456 to 200, -1 to 255) must survive a save
  // of the unchanged buffer, since saves write only changed fields.
  FillWithMarkers();
  SetWord('3', '6', 1, 5);    // inverted field: 0
  SetWord('1', '2', 5, 456);  // low byte field: 200
  SetWord('1', '9', 4, -1);   // low byte field: 255
  for (const Structure& s : kStructures) {
    SCOPED_TRACE(s.name);
    std::vector<unsigned char> buffer = LoadStructure(s.tag, s.size);
    const std::size_t first = CallCount();
    EXPECT_EQ(Save(s.tag, 0, buffer.data(), s.size), 1);
    EXPECT_TRUE(CallsSince(first, "SaveEData").empty());
  }
  EXPECT_EQ(WordsOf('3', '6')[1], 5);
  EXPECT_EQ(WordsOf('1', '2')[5], 456);
  EXPECT_EQ(WordsOf('1', '9')[4], -1);
}

// The tables are writable: a row changed for a test shows how the
// handlers treat kinds and placements the stored tables do not use.
TEST_F(PreferenceMappingTest, FourByteRowsLoadAndSaveByTheirKind) {
  // Each case sets this row's conversion and checks the loaded value, then saves 3 * 65536 + 4 and
  // checks where words 3 and 4 land: 3, 4 for high first, 4, 3 for low first, and nowhere for the
  // other kinds.
  PREFERENCE_LOCATION_MAPRECORD& row = TableOf(kPianoBrace).first[0];  // offset 0 from ot65 words 2-3
  RowPatch patch(row);
  SetWords('6', '5', Words{11, 12, 1, 2, 15, 16});
  struct Case {
    MAP_ARRAY_CONVERSION kind;
    std::int32_t loaded;
    Words afterSavingThreeFour;
  };
  const Case cases[] = {
      {pdk::binding::preferences::MAPCONV_HIGH_FIRST, 1 * 65536 + 2, Words{11, 12, 3, 4, 15, 16}},
      {pdk::binding::preferences::MAPCONV_LOW_FIRST, 2 * 65536 + 1, Words{11, 12, 4, 3, 15, 16}},
      // Other kinds: 0, and no word changes.
      {pdk::binding::preferences::MAPCONV_WORD, 0, Words{11, 12, 1, 2, 15, 16}},
      {pdk::binding::preferences::MAPCONV_INVERTED, 0, Words{11, 12, 1, 2, 15, 16}},
      {pdk::binding::preferences::MAPCONV_LOW_BYTE, 0, Words{11, 12, 1, 2, 15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    // Reset before each case, because a previous case's save may have rewritten words 2 and 3.
    SetWords('6', '5', Words{11, 12, 1, 2, 15, 16});
    row.conversion = c.kind;
    std::vector<unsigned char> buffer = LoadStructure(kPianoBrace, 44);
    EXPECT_EQ(Field32(buffer, 0), c.loaded);
    SetField32(buffer, 0, 3 * 65536 + 4);
    EXPECT_EQ(Save(kPianoBrace, 0, buffer.data(), 44), 1);
    EXPECT_EQ(WordsOf('6', '5'), c.afterSavingThreeFour);
  }
}

// With page format, k 0 loads the structure from records keyed -2, k 1 copies the four ot77
// records of incidents 0 to 3 raw, and k 2 is passed to the host unmapped, which refuses it here.
TEST_F(PreferenceMappingTest, PageFormatIsTheStructureForKeyZeroAndAnArrayForKeyOne) {
  FillWithMarkers();
  for (short incident = 0; incident < 4; ++incident)
    SetWords('7', '7', Words{incident, 1, 2, 3, 4, static_cast<std::int16_t>(-incident)}, -2, incident);
  // k = 0: the structure, from records keyed -2 (a stored key field of 0).
  std::size_t first = CallCount();
  std::vector<unsigned char> buffer(48);
  QxLong size = 48;
  EXPECT_EQ(Load(kPageFormat, 0, buffer.data(), size), 1);
  for (const auto& call : CallsSince(first, "LoadEData")) {
    EXPECT_EQ(host::KeyUnsigned16(call.key, 0), 0xFFFE) << TagText(call.tag);
    EXPECT_EQ(call.key, OtherKey(-2, 0));
  }
  // Nine distinct records feed the page format, each read once.
  EXPECT_EQ(CallsSince(first, "LoadEData").size(), 9u) << "ot14 15 39 16 02 17 01 13 03";
  // The smart shape rows with their own key fields keep them.
  first = CallCount();
  LoadStructure(kSmartShape, 96);
  std::set<RecordKey> fiKeys;
  for (const auto& call : CallsSince(first, "LoadEData")) {
    if (call.tag == OtherTag('F', 'I')) fiKeys.insert(call.key);
  }
  // Only the smart shape rows with their own key fields name FI records, and they keep keys 11 and
  // 12.
  EXPECT_EQ(fiKeys, (std::set<RecordKey>{OtherKey(11, 0), OtherKey(12, 0)}));

  // k = 1: four ot77 records, incidents 0 to 3.
  std::vector<unsigned char> array(48, 0xEE);
  size = 48;
  EXPECT_EQ(Load(kPageFormat, 1, array.data(), size), 1);
  EXPECT_EQ(size, 48);
  for (short incident = 0; incident < 4; ++incident) {
    // Each 12-byte slice of the 48-byte buffer is the raw body of the matching incident, in
    // incident order.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(array.data()) + 12 * incident, 12),
              *store().Find(OtherTag('7', '7'), OtherKey(-2, incident)))
        << incident;
  }
  // k = 2: the host receives page format itself.
  size = 48;
  // The logged call carries page format itself, showing the host, not the mapping, got the
  // request.
  EXPECT_EQ(Load(kPageFormat, 2, buffer.data(), size), 0);
  EXPECT_EQ(session().RecordCalls().back().tag, kPageFormat);
  EXPECT_EQ(Save(kPageFormat, 2, buffer.data(), 48), 0);
  EXPECT_EQ(session().RecordCalls().back().tag, kPageFormat);
}

// A null buffer with size 0 is a size query: it reports the structure size without reading any
// record, and pfTX reports 96, eight 12-byte records. A save from a null buffer returns 0.
TEST_F(PreferenceMappingTest, AnEmptyBufferAsksOnlyForTheSize) {
  for (const Structure& s : kStructures) {
    const std::size_t first = CallCount();
    QxLong size = 0;
    EXPECT_EQ(Load(s.tag, 0, nullptr, size), 1) << s.name;
    EXPECT_EQ(size, s.size) << s.name;
    EXPECT_EQ(CallCount(), first) << "no record is read for a size query";
  }
  QxLong size = 0;
  EXPECT_EQ(Load(MakeTag('p', 'f', 'T', 'X'), 0, nullptr, size), 1);
  EXPECT_EQ(size, 96);
  // Nothing to save from no buffer.
  EXPECT_EQ(Save(kPlayback, 0, nullptr, 14), 0);
  EXPECT_EQ(Save(MakeTag('p', 'f', 'T', 'X'), 0, nullptr, 96), 0);
}

// mapPrefTag gives the record tag, the run length and the first incident for an array tag and key
// k, or 0 for all three when unmapped. For pfSN, k 1 to 128 maps to the single incident k - 1, so
// 128 gives 127 and 129, 0 and -1 are unmapped; pfGb 4, pfSl 15 and pfTs 9 follow the same k - 1
// rule within their ranges.
TEST_F(PreferenceMappingTest, ArrayTagsNameRunsOfRecordsWhereTheirKeyConditionHolds) {
  struct Case {
    const char* tag;
    short k;
    const char* record;  // empty: not mapped
    short count, start;
  };
  const Case cases[] = {
      {"pfPF", 1, "ot77", 4, 0},   {"pfPF", 0, "", 0, 0},         {"pfPF", 2, "", 0, 0},
      {"pfGd", 0, "ot80", 1, 0},   {"pfGG", 7, "ot88", 11, 0},    {"pfGb", 1, "ot98", 1, 0},
      {"pfGb", 4, "ot98", 1, 3},   {"pfGb", 5, "", 0, 0},         {"pfGD", -3, "ot79", 1, 0},
      {"pfGs", 1, "ot91", 1, 0},   {"pfGs", 2, "", 0, 0},         {"pfMM", 0, "ot25", 2, 0},
      {"pfND", 0, "ot04", 1, 0},   {"pfNd", 0, "ot66", 1, 0},     {"pfSC", 0, "ot52", 2, 0},
      {"pfSN", 1, "ot40", 1, 0},   {"pfSN", 128, "ot40", 1, 127}, {"pfSN", 129, "", 0, 0},
      {"pfSN", 0, "", 0, 0},       {"pfSN", -1, "", 0, 0},        {"pfSP", 0, "ot94", 3, 0},
      {"pfSl", 15, "ot26", 1, 14}, {"pfSl", 16, "", 0, 0},        {"pfTC", 0, "ot86", 5, 0},
      {"pfTI", 0, "ot84", 4, 0},   {"pfTX", 0, "ot78", 8, 0},     {"pfTp", 0, "ot85", 4, 0},
      {"pfTs", 9, "ot90", 1, 8},   {"pfTs", 10, "", 0, 0},        {"pfEX", 0, "", 0, 0},
      {"ot77", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " k " + std::to_string(c.k));
    // Starting values other than the expected ones show the call sets all three outputs even when
    // the tag is unmapped.
    std::uint32_t record = 1;
    short count = 9;
    short start = 9;
    mapPrefTag(MakeTag(c.tag[0], c.tag[1], c.tag[2], c.tag[3]), c.k, &record, &count, &start);
    const std::uint32_t expected =
        *c.record ? MakeTag(c.record[0], c.record[1], c.record[2], c.record[3]) : 0;
    EXPECT_EQ(record, expected);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(start, c.start);
  }
}

// An array load or save needs room for all its records: 95 bytes for eight records is refused
// without any host call and the buffer stays untouched, while 96 bytes reads the records in
// incident order.
TEST_F(PreferenceMappingTest, AnArrayLoadsAndSavesItsRecordsInOrderWhenTheBufferHoldsThemAll) {
  const std::uint32_t pfTX = MakeTag('p', 'f', 'T', 'X');
  for (short i = 0; i < 8; ++i)
    SetWords('7', '8', Words{i, 10, 20, 30, 40, static_cast<std::int16_t>(50 + i)}, -2, i);
  // One byte short: nothing is read or written.
  std::vector<unsigned char> buffer(96, 0xEE);
  QxLong size = 95;
  std::size_t first = CallCount();
  EXPECT_EQ(Load(pfTX, 0, buffer.data(), size), 0);
  EXPECT_EQ(size, 95);
  EXPECT_EQ(CallCount(), first);
  EXPECT_EQ(buffer, std::vector<unsigned char>(96, 0xEE));
  EXPECT_EQ(Save(pfTX, 0, buffer.data(), 95), 0);
  EXPECT_EQ(CallCount(), first);

  size = 96;
  EXPECT_EQ(Load(pfTX, 0, buffer.data(), size), 1);
  EXPECT_EQ(size, 96);
  for (short i = 0; i < 8; ++i) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()) + 12 * i, 12),
              Body(Words{i, 10, 20, 30, 40, static_cast<std::int16_t>(50 + i)}))
        << i;
  }
  // Saved back changed: each record gets its 12 bytes.
  for (std::size_t b = 0; b < buffer.size(); ++b) buffer[b] = static_cast<unsigned char>(b);
  EXPECT_EQ(Save(pfTX, 0, buffer.data(), 96), 1);
  for (short i = 0; i < 8; ++i) {
    EXPECT_EQ(*store().Find(OtherTag('7', '8'), OtherKey(-2, i)),
              std::string(reinterpret_cast<const char*>(buffer.data()) + 12 * i, 12))
        << i;
  }

  // pfSN reads the record k - 1 only.
  SetWords('4', '0', Words{1, 2, 3, 4, 5, 6}, -2, 0);
  SetWords('4', '0', Words{7, 8, 9, 10, 11, 12}, -2, 127);
  for (const auto& [k, incident] : {std::pair<short, short>{1, 0}, std::pair<short, short>{128, 127}}) {
    std::vector<unsigned char> one(12);
    size = 12;
    EXPECT_EQ(Load(MakeTag('p', 'f', 'S', 'N'), k, one.data(), size), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(one.data()), 12),
              *store().Find(OtherTag('4', '0'), OtherKey(-2, incident)));
  }
  // Keys outside 1 to 128 are not mapped and go to the host as pfSN, which returns 0 here.
  for (const short k : {129, 0, -1}) {
    std::vector<unsigned char> one(12);
    size = 12;
    EXPECT_EQ(Load(MakeTag('p', 'f', 'S', 'N'), k, one.data(), size), 0) << k;
    EXPECT_EQ(session().RecordCalls().back().tag, MakeTag('p', 'f', 'S', 'N')) << "the host receives it";
  }
}

// Old callers write their records as they are: no mapping.
TEST_F(PreferenceMappingTest, SavesOfOldVersionsReachTheHostUnmapped) {
  // With version 0x07FFFFFF the save reaches the host as the playback tag and returns 0, so ot13
  // word 1 stays 0; with 0x08000000 it is mapped and stores 77.
  std::vector<unsigned char> buffer = LoadStructure(kPlayback, 14);
  SetField16(buffer, 0, 77);
  EXPECT_EQ(Save(kPlayback, 0, buffer.data(), 14, 0x07FFFFFF), 0);
  EXPECT_EQ(session().RecordCalls().back().tag, kPlayback);
  EXPECT_EQ(WordsOf('1', '3')[1], 0);
  EXPECT_EQ(Save(kPlayback, 0, buffer.data(), 14, 0x08000000), 1);
  EXPECT_EQ(WordsOf('1', '3')[1], 77);
}

// The host's page format values as a module sees them in the structure.
TEST_F(PreferenceMappingTest, TheHostsPageFormatIsWhereTheStructurePutsIt) {
  // Host page format fields get 101 upward in kPageFormatWords order; the page height is then set
  // above 16 bits so its high word must reach the 4-byte field, 0x00012345 as words 1 and 0x2345.
  host::PageFormat format;
  std::int32_t value = 101;
  for (const host::PageFormatWord& placement : host::kPageFormatWords) format.*placement.field = value++;
  format.pageHeight = 0x00012345;  // beyond one word
  Open(host::DocumentBuilder().Preferences(format));
  const std::vector<unsigned char> buffer = LoadStructure(kPageFormat, 48);
  struct Case {
    int offset;
    std::int32_t host::PageFormat::*field;
  };
  const Case cases[] = {
      {10, &host::PageFormat::topMargin},        {12, &host::PageFormat::leftMargin},
      {14, &host::PageFormat::bottomMargin},     {16, &host::PageFormat::rightMargin},
      {18, &host::PageFormat::evenTopMargin},    {20, &host::PageFormat::evenLeftMargin},
      {22, &host::PageFormat::evenBottomMargin}, {24, &host::PageFormat::evenRightMargin},
      {26, &host::PageFormat::systemLeftMargin}, {28, &host::PageFormat::systemRightMargin},
      {30, &host::PageFormat::systemDistance},   {32, &host::PageFormat::topSystemDistance},
      {34, &host::PageFormat::staffDistance},    {36, &host::PageFormat::staffHeight},
      {42, &host::PageFormat::evenMarginsOwn},   {8, &host::PageFormat::scalePercent},
  };
  // The two 4-byte fields: page height at offset 0, page width at offset 4.
  EXPECT_EQ(Field32(buffer, 0), 0x00012345);
  EXPECT_EQ(Field32(buffer, 4), format.pageWidth);
  for (const Case& c : cases) EXPECT_EQ(Field16(buffer, c.offset), format.*c.field) << "offset " << c.offset;
  // A module's change is the host's.
  std::vector<unsigned char> changed = buffer;
  SetField32(changed, 4, 43000);
  SetField16(changed, 36, 650);
  // After saving, the host's own page format must differ from the original only in the two changed
  // values.
  EXPECT_EQ(Save(kPageFormat, 0, changed.data(), 48), 1);
  host::PageFormat expected = format;
  expected.pageWidth = 43000;
  expected.staffHeight = 650;
  EXPECT_EQ(host::ReadPageFormat(store()), expected);
}

// --- Faults the plain placement leaves open ---

TEST_F(PreferenceMappingTest, NothingIsReadOrWrittenPastTheSizeTheCallerGave) {
  // A buffer one byte short of a structure makes both load and save return 0 with no host call,
  // and the load leaves size and buffer untouched; a longer buffer is filled only up to the
  // structure size, and size is cut to it.
  FillWithMarkers();
  for (const Structure& s : kStructures) {
    SCOPED_TRACE(s.name);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(s.size), 0xEE);
    QxLong size = s.size - 1;
    const std::size_t first = CallCount();
    EXPECT_EQ(Load(s.tag, 0, buffer.data(), size), 0);
    EXPECT_EQ(size, s.size - 1);
    EXPECT_EQ(buffer, std::vector<unsigned char>(static_cast<std::size_t>(s.size), 0xEE));
    EXPECT_EQ(Save(s.tag, 0, buffer.data(), s.size - 1), 0);
    EXPECT_EQ(CallCount(), first) << "no record touched";
  }
  // A larger buffer is filled up to the structure's size only.
  std::vector<unsigned char> buffer(20, 0xEE);
  QxLong size = 20;
  EXPECT_EQ(Load(kPlayback, 0, buffer.data(), size), 1);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 14, buffer.end()),
            std::vector<unsigned char>(6, 0xEE));
}

// A row moved so it would run past the structure, or a word pair that would run past the sixth
// word, is skipped: the load leaves those bytes or that field untouched, and the save writes no
// word.
TEST_F(PreferenceMappingTest, ARowPlacedPastTheBufferOrTheRecordBodyIsSkipped) {
  FillWithMarkers();
  auto [playback, playbackRows] = TableOf(kPlayback);
  {
    // The last field moved to run one byte past the 14-byte structure.
    RowPatch patch(playback[playbackRows - 1]);
    // The 2-byte field now spans bytes 13 and 14 of a 14-byte structure; the 16-byte buffer makes
    // any write past the structure visible as a changed byte.
    playback[playbackRows - 1].offset = 13;
    std::vector<unsigned char> buffer(16, 0xEE);
    QxLong size = 14;
    EXPECT_EQ(Load(kPlayback, 0, buffer.data(), size), 1);
    EXPECT_EQ(buffer[13], 0xEE);
    EXPECT_EQ(buffer[14], 0xEE);
    const Words before = WordsOf('3', '7');
    // Byte 12 no longer belongs to any row after the move, so changing it must not reach ot37.
    SetField16(buffer, 12, 1);
    EXPECT_EQ(Save(kPlayback, 0, buffer.data(), 14), 1);
    EXPECT_EQ(WordsOf('3', '7'), before);
  }
  {
    // A word pair from word 5 would run past the six words.
    PREFERENCE_LOCATION_MAPRECORD& row = TableOf(kPianoBrace).first[0];
    RowPatch patch(row);
    // Words 5 and 6 would be needed, but a record has only words 0 to 5; the field loads 0 and
    // saves nothing.
    row.wordIndex = 5;
    std::vector<unsigned char> buffer = LoadStructure(kPianoBrace, 44);
    EXPECT_EQ(Field32(buffer, 0), 0);
    const Words before = WordsOf('6', '5');
    SetField32(buffer, 0, 0x00010002);
    EXPECT_EQ(Save(kPianoBrace, 0, buffer.data(), 44), 1);
    EXPECT_EQ(WordsOf('6', '5'), before);
  }
}

// A structure load or save clears its table's done marks as it begins and
// leaves them set when it ends; the marks of one call never hide a row from
// the next. A call refused before it reads a record leaves them alone.
TEST_F(PreferenceMappingTest, DoneMarksAreClearedAsACallBeginsAndStaySetAfterIt) {
  // For each structure: marks are all 1 after a load and after a save, a second load still reads
  // every row, and a save after a load writes the field changed. With marks cleared by hand, a
  // save refused for size and a size query both leave them at 0.
  FillWithMarkers();
  for (const Structure& s : kStructures) {
    SCOPED_TRACE(s.name);
    const auto [table, rows] = TableOf(s.tag);
    auto expectMarks = [&, table = table, rows = rows](std::int16_t mark, const char* after) {
      for (short r = 0; r < rows; ++r) ASSERT_EQ(table[r].done, mark) << after << ": row " << r;
    };
    const std::vector<unsigned char> first = LoadStructure(s.tag, s.size);
    expectMarks(1, "a load");
    EXPECT_EQ(LoadStructure(s.tag, s.size), first) << "a second load reads every row again";
    std::vector<unsigned char> changed = first;
    // Byte 0 belongs to a field in every structure, as the cover check shows, so flipping its low
    // bit gives the save a change to write.
    changed[0] ^= 1;
    EXPECT_EQ(Save(s.tag, 0, changed.data(), s.size), 1);
    expectMarks(1, "a save");
    EXPECT_EQ(LoadStructure(s.tag, s.size)[0], changed[0]) << "the save after a load wrote the field";
    for (short r = 0; r < rows; ++r) table[r].done = 0;
    EXPECT_EQ(Save(s.tag, 0, changed.data(), s.size - 2), 0);
    expectMarks(0, "a short save");
    QxLong size = 0;
    Load(s.tag, 0, nullptr, size);
    expectMarks(0, "a size query");
  }
}

// With ot15 erased, the page width at offset 4 loads as 0 instead of words left over from ot14; a
// k 1 array load here also yields 48 zero bytes and still succeeds.
TEST_F(PreferenceMappingTest, AMissingRecordReadsAsZeroWordsNotAsTheRecordBeforeIt) {
  FillWithMarkers();
  // ot15 comes right after ot14 in the page format.
  ASSERT_TRUE(store().Erase(OtherTag('1', '5'), OtherKey(-2, 0)));
  std::vector<unsigned char> buffer = LoadStructure(kPageFormat, 48);
  EXPECT_NE(Field32(buffer, 0), 0) << "ot14 is there";
  EXPECT_EQ(Field32(buffer, 4), 0) << "the page width's record is missing";
  // An array record missing too.
  std::vector<unsigned char> array(48, 0xEE);
  QxLong size = 48;
  EXPECT_EQ(Load(kPageFormat, 1, array.data(), size), 1);
  EXPECT_EQ(array, std::vector<unsigned char>(48, 0));
}

// A save whose changed field belongs to a record the store lacks returns 0 and does not create
// that record, yet still writes the other changed record, ot39, in a single host call; unchanged
// fields of the missing record need no write and the save succeeds.
TEST_F(PreferenceMappingTest, ASaveThatCannotStoreAChangedFieldReportsFailure) {
  FillWithMarkers();
  ASSERT_TRUE(store().Erase(OtherTag('1', '5'), OtherKey(-2, 0)));
  std::vector<unsigned char> buffer = LoadStructure(kPageFormat, 48);
  // Unchanged fields of the missing record need no write.
  EXPECT_EQ(Save(kPageFormat, 0, buffer.data(), 48), 1);
  // A changed one cannot be stored; the other changed records still are.
  SetField32(buffer, 4, 21000);
  SetField16(buffer, 8, 90);  // ot39
  const std::size_t first = CallCount();
  EXPECT_EQ(Save(kPageFormat, 0, buffer.data(), 48), 0);
  EXPECT_EQ(store().Find(OtherTag('1', '5'), OtherKey(-2, 0)), nullptr) << "not made from zero words";
  EXPECT_EQ(WordsOf('3', '9')[2], 90);
  const auto saves = CallsSince(first, "SaveEData");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].tag, OtherTag('3', '9'));

  // A host that refuses the writes: structures and arrays report it.
  Provide("FX_SaveEData", &RefuseSave);
  qxtest::ResetModuleState();
  std::vector<unsigned char> playback = LoadStructure(kPlayback, 14);
  SetField16(playback, 2, 5);
  EXPECT_EQ(Save(kPlayback, 0, playback.data(), 14), 0);
  std::vector<unsigned char> array(48);
  EXPECT_EQ(Save(kPageFormat, 1, array.data(), 48), 0);
}

TEST_F(PreferenceMappingTest, AnArraySaveOfARecordTheHostLacksReportsFailure) {
  // Incidents 0 to 2 exist, so the four-record array save writes those and returns 0 for the
  // missing incident 3; once incident 3 exists the same save succeeds.
  for (short i = 0; i < 3; ++i) SetWords('7', '7', Words{}, -2, i);  // incident 3 missing
  std::vector<unsigned char> array(48, 1);
  EXPECT_EQ(Save(kPageFormat, 1, array.data(), 48), 0);
  EXPECT_EQ(*store().Find(OtherTag('7', '7'), OtherKey(-2, 2)), std::string(12, '\1'))
      << "the others are written";
  SetWords('7', '7', Words{}, -2, 3);
  EXPECT_EQ(Save(kPageFormat, 1, array.data(), 48), 1);
}

}  // namespace

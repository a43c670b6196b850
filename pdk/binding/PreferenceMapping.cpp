#include "pdk/binding/PreferenceMapping.h"

#include <cstring>

#include "interface/PreferenceRecords.h"
#include "pdk/binding/HostFunctions.h"

namespace pdk::binding::preferences {
namespace {

using Row = PREFERENCE_LOCATION_MAPRECORD;
using quavix::prefs::kOtherBodySize;
using quavix::prefs::kOtherWords;

constexpr QxULong kRecordVersion = quavix::kInterfaceVersion;

// One 'other' record as the handlers read and write it.
struct OtherRecord {
  OtherRecord(std::uint32_t recordTag, short keyField, short incident) : tag(recordTag) {
    // The host reads a whole key block: the fields after the two given are 0.
    std::memcpy(key, &keyField, sizeof keyField);
    std::memcpy(key + 2, &incident, sizeof incident);
  }
  explicit OtherRecord(const Row& row)
      : OtherRecord(quavix::prefs::OtherTag(row.tagChar3, row.tagChar4),
                    row.keyField == 0 ? quavix::prefs::kDocumentKey : row.keyField, row.incident) {}

  // A record that cannot be loaded reads as zero words, never as what an
  // earlier record left behind.
  void Load() {
    std::memset(words, 0, sizeof words);
    QxLong size = kOtherBodySize;
    loaded = FX_LoadEData(tag, key, words, &size, kRecordVersion) != 0;
    if (!loaded) std::memset(words, 0, sizeof words);
  }
  bool Save() { return FX_SaveEData(tag, key, words, kOtherBodySize, kRecordVersion) != 0; }

  std::uint32_t tag;
  unsigned char key[8] = {};
  short words[kOtherWords] = {};
  bool loaded = false;
};
static_assert(sizeof(OtherRecord::words) == kOtherBodySize);

bool SameRecord(const Row& a, const Row& b) {
  return a.tagChar3 == b.tagChar3 && a.tagChar4 == b.tagChar4 && a.keyField == b.keyField &&
         a.incident == b.incident;
}

bool IsPairKind(MAP_ARRAY_CONVERSION kind) { return kind == MAPCONV_HIGH_FIRST || kind == MAPCONV_LOW_FIRST; }

// The row's field lies wholly inside the caller's `limit` bytes.
bool FieldFits(const Row& row, QxLong limit) {
  return row.offset >= 0 && (row.size == 2 || row.size == 4) && row.offset + row.size <= limit;
}

// The row's word, or word pair for a 4-byte field, lies inside the body.
bool WordsFit(const Row& row) {
  return row.wordIndex >= 0 && row.wordIndex + (row.size == 4 ? 1 : 0) < kOtherWords;
}

short LoadWord(short word, MAP_ARRAY_CONVERSION kind) {
  switch (kind) {
    case MAPCONV_WORD:
      return word;
    case MAPCONV_INVERTED:
      return word == 0 ? 1 : 0;
    case MAPCONV_LOW_BYTE:
      return static_cast<short>(word & 0xFF);
    default:
      return 0;  // no 16-bit form
  }
}

// The word a 16-bit field is written back as; false for kinds that have no
// 16-bit form.
bool SaveWord(short field, MAP_ARRAY_CONVERSION kind, short& word) {
  switch (kind) {
    case MAPCONV_WORD:
      word = field;
      return true;
    case MAPCONV_INVERTED:
      word = field == 0 ? 1 : 0;
      return true;
    case MAPCONV_LOW_BYTE:
      word = static_cast<std::int8_t>(static_cast<std::uint8_t>(field & 0xFF));
      return true;
    default:
      return false;
  }
}

void LoadField(const Row& row, const short* words, unsigned char* buffer, QxLong capacity) {
  if (!FieldFits(row, capacity)) return;
  const bool wordsFit = WordsFit(row);
  const short* at = words + (wordsFit ? row.wordIndex : 0);
  if (row.size == 4) {
    const std::int32_t value = wordsFit ? makePrefsFourbyte(at[0], at[1], row.conversion) : 0;
    std::memcpy(buffer + row.offset, &value, sizeof value);
  } else {
    const short value = wordsFit ? LoadWord(at[0], row.conversion) : 0;
    std::memcpy(buffer + row.offset, &value, sizeof value);
  }
}

// Writes the row's field from the buffer into the words; true when a word
// changed. A field equal to what its words load as is left alone, so that
// an unchanged save never rewrites a record.
bool SaveField(const Row& row, short* words, const unsigned char* buffer, QxLong size) {
  if (!FieldFits(row, size) || !WordsFit(row)) return false;
  short* at = words + row.wordIndex;
  if (row.size == 4) {
    std::int32_t field = 0;
    std::memcpy(&field, buffer + row.offset, sizeof field);
    if (field == makePrefsFourbyte(at[0], at[1], row.conversion)) return false;
    short first = at[0];
    short second = at[1];
    makePrefsTwobytes(field, &first, &second, row.conversion);
    if (first == at[0] && second == at[1]) return false;
    at[0] = first;
    at[1] = second;
    return true;
  }
  short field = 0;
  std::memcpy(&field, buffer + row.offset, sizeof field);
  short word = 0;
  if (field == LoadWord(at[0], row.conversion) || !SaveWord(field, row.conversion, word) || word == at[0])
    return false;
  at[0] = word;
  return true;
}

// A structure load or save starts with no row of its table marked; the
// marks it sets stay until the next one, and mean nothing between calls.
void ClearMarks(Row* table, short rows) {
  for (short r = 0; r < rows; ++r) table[r].done = 0;
}

QxLong StructureSize(const Row* table, short rows) {
  QxLong total = 0;
  for (short r = 0; r < rows; ++r) total += table[r].size;
  return total;
}

// Calls handle(row) for every row that names the same record as `first`,
// first included, in table order, marking each done; each record is read
// once however many fields it holds.
template <typename Handle>
void ForRowsOfRecord(Row* table, short rows, short first, Handle handle) {
  for (short r = first; r < rows; ++r) {
    Row& row = table[r];
    if (row.done != 0 || !SameRecord(row, table[first])) continue;
    handle(row);
    row.done = 1;
  }
}

short LoadStructure(Row* table, short rows, void* buffer, QxLong* size) {
  const QxLong total = StructureSize(table, rows);
  if (buffer == nullptr) {
    *size = total;
    return 1;
  }
  const QxLong capacity = *size;
  if (capacity < total) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  ClearMarks(table, rows);
  for (short r = 0; r < rows; ++r) {
    if (table[r].done != 0) continue;
    OtherRecord record(table[r]);
    record.Load();
    ForRowsOfRecord(table, rows, r, [&](const Row& row) { LoadField(row, record.words, bytes, capacity); });
  }
  *size = total;
  return 1;
}

short SaveStructure(Row* table, short rows, const void* buffer, QxLong size) {
  if (buffer == nullptr || size < StructureSize(table, rows)) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  ClearMarks(table, rows);
  bool failed = false;
  for (short r = 0; r < rows; ++r) {
    if (table[r].done != 0) continue;
    OtherRecord record(table[r]);
    record.Load();
    bool changed = false;
    ForRowsOfRecord(table, rows, r, [&](const Row& row) {
      if (SaveField(row, record.words, bytes, size)) changed = true;
    });
    // A changed field that cannot be stored is a failed save; a record the
    // host did not give is not written from zero words.
    if (changed && (!record.loaded || !record.Save())) failed = true;
  }
  return failed ? 0 : 1;
}

short LoadArray(std::uint32_t recordTag, short count, short start, void* buffer, QxLong* size) {
  const QxLong total = QxLong{count} * kOtherBodySize;
  if (buffer == nullptr) {
    *size = total;
    return 1;
  }
  if (*size < total) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  for (short i = 0; i < count; ++i) {
    OtherRecord record(recordTag, quavix::prefs::kDocumentKey, static_cast<short>(start + i));
    record.Load();
    std::memcpy(bytes + i * kOtherBodySize, record.words, kOtherBodySize);
  }
  *size = total;
  return 1;
}

short SaveArray(std::uint32_t recordTag, short count, short start, const void* buffer, QxLong size) {
  if (buffer == nullptr || size < QxLong{count} * kOtherBodySize) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  bool failed = false;
  for (short i = 0; i < count; ++i) {
    OtherRecord record(recordTag, quavix::prefs::kDocumentKey, static_cast<short>(start + i));
    std::memcpy(record.words, bytes + i * kOtherBodySize, kOtherBodySize);
    if (!record.Save()) failed = true;
  }
  return failed ? 0 : 1;
}

short FirstKeyField(const void* key) {
  short k = 0;
  std::memcpy(&k, key, sizeof k);
  return k;
}

}  // namespace

std::int32_t makePrefsFourbyte(short word, short nextWord, MAP_ARRAY_CONVERSION kind) {
  const auto first = static_cast<std::uint16_t>(word);
  const auto second = static_cast<std::uint16_t>(nextWord);
  switch (kind) {
    case MAPCONV_HIGH_FIRST:
      return static_cast<std::int32_t>((std::uint32_t{first} << 16) | second);
    case MAPCONV_LOW_FIRST:
      return static_cast<std::int32_t>((std::uint32_t{second} << 16) | first);
    default:
      return 0;
  }
}

void makePrefsTwobytes(std::int32_t value, short* word, short* nextWord, MAP_ARRAY_CONVERSION kind) {
  if (!IsPairKind(kind)) return;
  const auto bits = static_cast<std::uint32_t>(value);
  const auto high = static_cast<short>(static_cast<std::uint16_t>(bits >> 16));
  const auto low = static_cast<short>(static_cast<std::uint16_t>(bits & 0xFFFFu));
  *word = kind == MAPCONV_HIGH_FIRST ? high : low;
  *nextWord = kind == MAPCONV_HIGH_FIRST ? low : high;
}

bool LoadByStructure(std::uint32_t tag, void* key, void* buffer, QxLong* size, QxULong, short& result) {
  PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
  short rows = 0;
  if (key == nullptr || !mapPrefStruct(tag, FirstKeyField(key), &table, &rows)) return false;
  result = size == nullptr ? 0 : LoadStructure(table, rows, buffer, size);
  return true;
}

bool LoadByArray(std::uint32_t tag, void* key, void* buffer, QxLong* size, QxULong, short& result) {
  if (key == nullptr) return false;
  std::uint32_t recordTag = 0;
  short count = 0;
  short start = 0;
  mapPrefTag(tag, FirstKeyField(key), &recordTag, &count, &start);
  if (recordTag == 0) return false;
  result = size == nullptr ? 0 : LoadArray(recordTag, count, start, buffer, size);
  return true;
}

bool SaveByStructure(std::uint32_t tag, void* key, void* buffer, QxLong size, QxULong, short& result) {
  PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
  short rows = 0;
  if (key == nullptr || !mapPrefStruct(tag, FirstKeyField(key), &table, &rows)) return false;
  result = SaveStructure(table, rows, buffer, size);
  return true;
}

bool SaveByArray(std::uint32_t tag, void* key, void* buffer, QxLong size, QxULong, short& result) {
  if (key == nullptr) return false;
  std::uint32_t recordTag = 0;
  short count = 0;
  short start = 0;
  mapPrefTag(tag, FirstKeyField(key), &recordTag, &count, &start);
  if (recordTag == 0) return false;
  result = SaveArray(recordTag, count, start, buffer, size);
  return true;
}

}  // namespace pdk::binding::preferences

/*
 * Maps a PageFormat onto the host's fixed set of six-word preference records, and back again.
 * kPageFormatWords gives the record, first word and width of each page format field, and
 * kPreferenceRecords lists every record key the host keeps. StorePreferenceRecords writes all of
 * those records, IsPreferenceRecord tests a tag and key against the list, and ReadPageFormat
 * decodes the fields. Words are carried in record bodies as two bytes each, low byte first,
 * through BodyOf and WordsOf.
 */
#include "host/document/DocumentPreferences.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "interface/PreferenceRecords.h"

namespace host {

using quavix::prefs::kDocumentKey;
using quavix::prefs::kOtherWords;
using quavix::prefs::OtherTag;

// StorePreferenceRecords fills one word array per record from every placement with the same c and
// d, so placements within one record must not overlap. A wide placement also uses the following
// word, so its word must leave room for word + 1 within kOtherWords.
const PageFormatWord kPageFormatWords[18] = {
    {"page height", '1', '4', 0, true, &PageFormat::pageHeight},
    {"page width", '1', '5', 2, true, &PageFormat::pageWidth},
    {"page scale percent", '3', '9', 2, false, &PageFormat::scalePercent},
    {"top margin", '1', '6', 0, false, &PageFormat::topMargin},
    {"left margin", '1', '6', 1, false, &PageFormat::leftMargin},
    {"bottom margin", '1', '6', 2, false, &PageFormat::bottomMargin},
    {"right margin", '1', '6', 3, false, &PageFormat::rightMargin},
    {"left-hand top margin", '0', '2', 0, false, &PageFormat::evenTopMargin},
    {"left-hand left margin", '0', '2', 1, false, &PageFormat::evenLeftMargin},
    {"left-hand bottom margin", '0', '2', 2, false, &PageFormat::evenBottomMargin},
    {"left-hand right margin", '0', '2', 3, false, &PageFormat::evenRightMargin},
    {"left-hand margins own", '0', '2', 5, false, &PageFormat::evenMarginsOwn},
    {"system left margin", '1', '7', 0, false, &PageFormat::systemLeftMargin},
    {"system right margin", '1', '7', 1, false, &PageFormat::systemRightMargin},
    {"top system distance", '1', '7', 2, false, &PageFormat::topSystemDistance},
    {"system distance", '1', '7', 3, false, &PageFormat::systemDistance},
    {"staff distance", '0', '1', 4, false, &PageFormat::staffDistance},
    {"staff height", '0', '2', 4, false, &PageFormat::staffHeight},
};

// clang-format off
const PreferenceRecordKey kPreferenceRecords[58] = {
    {'0', '1', kDocumentKey, 0}, {'0', '2', kDocumentKey, 0}, {'0', '3', kDocumentKey, 0},
    {'0', '5', kDocumentKey, 0}, {'0', '9', kDocumentKey, 0}, {'1', '1', kDocumentKey, 0},
    {'1', '2', kDocumentKey, 0}, {'1', '3', kDocumentKey, 0}, {'1', '4', kDocumentKey, 0},
    {'1', '5', kDocumentKey, 0}, {'1', '6', kDocumentKey, 0}, {'1', '7', kDocumentKey, 0},
    {'1', '8', kDocumentKey, 0}, {'1', '9', kDocumentKey, 0}, {'2', '0', kDocumentKey, 0},
    {'2', '1', kDocumentKey, 0}, {'2', '2', kDocumentKey, 0}, {'2', '3', kDocumentKey, 0},
    {'2', '7', kDocumentKey, 0}, {'3', '1', kDocumentKey, 0}, {'3', '6', kDocumentKey, 0},
    {'3', '7', kDocumentKey, 0}, {'3', '9', kDocumentKey, 0},
    {'4', '1', kDocumentKey, 0}, {'4', '1', kDocumentKey, 1}, {'4', '1', kDocumentKey, 2},
    {'4', '4', kDocumentKey, 0}, {'4', '5', kDocumentKey, 0}, {'5', '0', kDocumentKey, 0},
    {'5', '1', kDocumentKey, 0}, {'5', '3', kDocumentKey, 0}, {'5', '3', kDocumentKey, 1},
    {'5', '8', kDocumentKey, 0}, {'5', '9', kDocumentKey, 0}, {'6', '0', kDocumentKey, 0},
    {'6', '1', kDocumentKey, 0}, {'6', '2', kDocumentKey, 0}, {'6', '4', kDocumentKey, 0},
    {'6', '5', kDocumentKey, 0}, {'6', '7', kDocumentKey, 0}, {'6', '8', kDocumentKey, 0},
    {'6', '9', kDocumentKey, 0}, {'7', '0', kDocumentKey, 0}, {'7', '1', kDocumentKey, 0},
    {'7', '2', kDocumentKey, 0}, {'7', '6', kDocumentKey, 0},
    {'7', '7', kDocumentKey, 4}, {'7', '7', kDocumentKey, 5}, {'7', '7', kDocumentKey, 6},
    {'7', '7', kDocumentKey, 7}, {'7', '7', kDocumentKey, 8},
    {'9', '2', kDocumentKey, 0}, {'9', '3', kDocumentKey, 0},
    {'9', '7', kDocumentKey, 0}, {'9', '7', kDocumentKey, 1},
    {'F', 'I', 10, 0}, {'F', 'I', 11, 0}, {'F', 'I', 12, 0},
};
// clang-format on

namespace {

using Words = std::array<std::int16_t, kOtherWords>;

// The key field goes through uint16 on its way to NumberedKey, so a negative key field is passed
// on modulo 2^16.
RecordKey KeyOf(std::int16_t keyField, std::int16_t incident) {
  return NumberedKey(static_cast<std::uint16_t>(keyField), incident);
}

RecordKey DocumentKey() { return KeyOf(kDocumentKey, 0); }

// The body is sized by kOtherBodySize and zero-filled before the words are written. Each word is
// laid out low byte first: 1500 (0x05DC) becomes the bytes 0xDC, 0x05.
std::string BodyOf(const Words& words) {
  std::string body(quavix::prefs::kOtherBodySize, '\0');
  for (int w = 0; w < kOtherWords; ++w) {
    const auto bits = static_cast<std::uint16_t>(words[static_cast<std::size_t>(w)]);
    body[static_cast<std::size_t>(2 * w)] = static_cast<char>(bits & 0xFFu);
    body[static_cast<std::size_t>(2 * w + 1)] = static_cast<char>(bits >> 8);
  }
  return body;
}

// A null body, which is what Find gives for a missing record, yields all-zero words. Only byte
// pairs wholly inside the body are read, so a short body leaves its last words, and those after
// them, at 0.
Words WordsOf(const std::string* body) {
  Words words{};
  if (body == nullptr) return words;
  for (int w = 0; w < kOtherWords && static_cast<std::size_t>(2 * w + 1) < body->size(); ++w) {
    const auto low = static_cast<unsigned char>((*body)[static_cast<std::size_t>(2 * w)]);
    const auto high = static_cast<unsigned char>((*body)[static_cast<std::size_t>(2 * w + 1)]);
    words[static_cast<std::size_t>(w)] =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }
  return words;
}

// Saturates rather than wraps: 40000 is stored as 32767 and -40000 as -32768.
std::int16_t Clamped16(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

// A wide value is split high half first: 29700 (0x00007404) puts 0 at word and 29700 at word + 1.
// A narrow value goes through Clamped16 instead.
void Put(Words& words, const PageFormatWord& placement, std::int32_t value) {
  const auto at = static_cast<std::size_t>(placement.word);
  if (placement.wide) {
    const auto bits = static_cast<std::uint32_t>(value);
    words[at] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits >> 16));
    words[at + 1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
  } else {
    words[at] = Clamped16(value);
  }
}

// A narrow word is sign-extended. A wide pair is joined as unsigned halves and reinterpreted, so
// Get gives back any 32-bit value that Put stored.
std::int32_t Get(const Words& words, const PageFormatWord& placement) {
  const auto at = static_cast<std::size_t>(placement.word);
  if (!placement.wide) return words[at];
  const auto high = static_cast<std::uint16_t>(words[at]);
  const auto low = static_cast<std::uint16_t>(words[at + 1]);
  return static_cast<std::int32_t>((std::uint32_t{high} << 16) | low);
}

}  // namespace

// A linear scan over all kept keys. Both the tag built from c and d and the full key, incident
// included, must match.
bool IsPreferenceRecord(std::uint32_t tag, const RecordKey& key) {
  return std::any_of(std::begin(kPreferenceRecords), std::end(kPreferenceRecords),
                     [&](const PreferenceRecordKey& kept) {
                       return OtherTag(kept.c, kept.d) == tag && KeyOf(kept.keyField, kept.incident) == key;
                     });
}

void StorePreferenceRecords(RecordStore& store, const PageFormat& format) {
  // Each kept record gets a fresh zeroed word array, so the stored body never keeps words from
  // what was there before.
  for (const PreferenceRecordKey& kept : kPreferenceRecords) {
    Words words{};
    // Page format words go only to records keyed by the document with incident 0. Other incidents
    // of the same record, such as ot41 incidents 1 and 2, are written as zeros.
    if (kept.keyField == kDocumentKey && kept.incident == 0) {
      for (const PageFormatWord& placement : kPageFormatWords) {
        if (placement.c == kept.c && placement.d == kept.d) Put(words, placement, format.*placement.field);
      }
    }
    store.Put(OtherTag(kept.c, kept.d), KeyOf(kept.keyField, kept.incident), BodyOf(words));
  }
}

PageFormat ReadPageFormat(const RecordStore& store) {
  PageFormat format;
  for (const PageFormatWord& placement : kPageFormatWords) {
    // One lookup per placement, so a record that holds several fields is looked up and decoded
    // once for each of them. A missing record reads as zeros, which replace PageFormat's defaults
    // rather than keeping them.
    const Words words = WordsOf(store.Find(OtherTag(placement.c, placement.d), DocumentKey()));
    format.*placement.field = Get(words, placement);
  }
  return format;
}

}  // namespace host

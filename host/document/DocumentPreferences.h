// The document preferences the host keeps, as its small 'other' records
// (interface/PreferenceRecords.h): 58 records, each of six words, that a
// module reads and writes as preference structures. The host gives meaning
// to the page format words below; every other word is 0 in a new document
// and the host only keeps what a module writes there.
//
// Lengths are in the host's page units, hundredths of a millimetre. A
// 32-bit value takes two words, the high half first; a 16-bit value that
// does not fit its word is clamped when stored.
//
//   record  words  page format
//   ot14    0-1    page height                      29700 (A4 portrait)
//   ot15    2-3    page width                       21000
//   ot39    2      page scale, percent              100
//   ot16    0-3    margins top, left, bottom, right 1500 each (every page, or right-hand pages)
//   ot02    0-3    the same for left-hand pages     1500 each
//   ot02    5      1: left-hand pages use ot02      0
//   ot17    0-1    system margins left, right       0, 0
//   ot17    2      top system distance              2000 (top margin to the first system)
//   ot17    3      system distance                  1500 (between systems)
//   ot01    4      staff distance                   1000 (between staves of a system)
//   ot02    4      staff height                     700 (the five lines, four spaces)
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/document/RecordStore.h"

namespace host {

struct PageFormat {
  std::int32_t pageHeight = 29700;
  std::int32_t pageWidth = 21000;
  std::int32_t scalePercent = 100;
  std::int32_t topMargin = 1500, leftMargin = 1500, bottomMargin = 1500, rightMargin = 1500;
  std::int32_t evenTopMargin = 1500, evenLeftMargin = 1500, evenBottomMargin = 1500, evenRightMargin = 1500;
  std::int32_t evenMarginsOwn = 0;
  std::int32_t systemLeftMargin = 0, systemRightMargin = 0;
  std::int32_t topSystemDistance = 2000;
  std::int32_t systemDistance = 1500;
  std::int32_t staffDistance = 1000;
  std::int32_t staffHeight = 700;
  bool operator==(const PageFormat&) const = default;
};

// Where a page format value lives: the record otCD (key -2, 0), its first
// word, and whether it takes two words.
struct PageFormatWord {
  const char* name;
  char c, d;
  int word;
  bool wide;
  std::int32_t PageFormat::*field;
};
extern const PageFormatWord kPageFormatWords[18];

// A preference record the host keeps: otCD keyed (keyField, incident).
struct PreferenceRecordKey {
  char c, d;
  std::int16_t keyField, incident;
};
extern const PreferenceRecordKey kPreferenceRecords[58];
bool IsPreferenceRecord(std::uint32_t tag, const RecordKey& key);

// Stores every preference record, replacing any there: the page format
// words from `format`, all others 0.
void StorePreferenceRecords(RecordStore& store, const PageFormat& format = PageFormat{});
// The page format the records hold; a missing record reads as zero words.
PageFormat ReadPageFormat(const RecordStore& store);

}  // namespace host

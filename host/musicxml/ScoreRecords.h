// The data records of an imported score, as the host keeps them:
//
//   SOMS  one per measure (26 bytes): the key value at offset 2 from the key
//         in force on the first staff when the measure begins; the right
//         barline code in meFlag bits 4-7, the left one in newFlag bits 4-7
//   SOMN  one measure-number region over the whole score (196 bytes),
//         numbered from the first measure's number attribute (1 when it is
//         not a number)
//   SOIS  one per staff (114 bytes): the transposition word at offset 20
//         (the part's first <transpose>, wherever it is), the full-name text
//         block at offset 30 (0 when the part has no name)
//   SOSC  the staff settings in force from a point on (the staff record's
//         layout), keyed by staff, measure and 32-bit position: one at
//         measure 1, position 0 of every staff, and one where a <transpose>
//         changes the staff's transposition word, from its onset on (a
//         <transpose> with a number attribute changes that staff of the part
//         only). Untransposed until the first <transpose>.
//   SOPG  one per page (28 bytes): offset 8 the number of the page's first
//         system. Systems are numbered from 1 in score order; a measure with
//         <print new-system="yes"> or new-page="yes" in any part begins a
//         new system, and new-page one a new page too. A score without them
//         is one page of one system.
//   SOTX  one text block per named part (26 bytes): its raw text at offset 0
//   txbl  one raw text per named part: the part name, as written (UTF-8),
//         with its terminating NUL
//   gbcf  one clef definition per clef the score uses (18 bytes), index 0
//         the treble clef; offset 0 holds the diatonic steps from C4 to the
//         clef's middle staff line, offset 2 the clef sign, 3 its line and
//         4 its octave change. Each entry's clef field names the clef in
//         force on its staff.
//
// Barline codes: 0 regular (or none written), 1 light-light, 2 light-heavy,
// 3 heavy-light, 4 heavy-heavy or heavy, 5 dashed or dotted, 6 none. Other
// styles read as 0.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/document/RecordStore.h"
#include "host/musicxml/PitchMapping.h"
#include "interface/HostRecords.h"
#include "interface/MeasureRecords.h"
#include "interface/RecordTags.h"

namespace host::musicxml {

inline constexpr std::uint32_t kStaffTag = quavix::tag::kStaff;
inline constexpr std::uint32_t kTextBlockTag = quavix::tag::kTextBlock;
inline constexpr std::uint32_t kRawTextTag = quavix::tag::kRawText;
inline constexpr std::uint32_t kClefDefTag = quavix::tag::kClefDef;
inline constexpr std::uint32_t kStaffSettingsTag = quavix::tag::kCurrentStaffSpec;
inline constexpr std::uint32_t kPageTag = quavix::tag::kPage;

// What a measure's record is made from, with the elements it came from.
// One part's <measure>, as far as its key is concerned.
struct PartMeasure {
  pugi::xml_node element;            // the <measure>
  pugi::xml_node leadingAttributes;  // <attributes> before its first onset, or none
  Key startKey;                      // of the part's first staff, when the measure begins
  bool laterKeyChange = false;       // a <key> after the first onset
  double divisions = 1;              // in force when the measure ends
  double endTime = 0;                // where its last element leaves time, in EDU
  bool newSystem = false;            // a <print> begins a new system here
  bool newPage = false;              // ... and a new page
};

// A time signature as a musician counts it: beats of the beat type's
// length. A composite one ("3+2/8", "2/4 + 3/8") counts beats of its last
// beat type, over the length of all its parts.
struct TimeSignature {
  std::string text = "4/4";        // as a message names it
  std::int64_t beatEdu = 1024;     // one beat
  std::int64_t measureEdu = 4096;  // a full measure
};

struct MeasureOrigin {
  Key key;                // on the first staff, when the measure begins
  std::string number;     // as printed: the first part's number attribute
  bool implicit = false;  // an implicit measure: one the score does not count (a pickup, half a measure)
  TimeSignature time;     // in force on the first part when the measure begins
  double filled = 0;      // how far the first part's music reaches into it, in EDU
  int leftBarline = 0;    // codes as above, from the first part
  int rightBarline = 0;
  std::vector<PartMeasure> parts;  // in part order
};

// A staff's transposition word from a point of the music on.
struct StaffSetting {
  int measure = 1;
  std::int32_t position = 0;
  std::uint16_t transposition = 0;
};

struct StaffOrigin {
  int part = 0;          // index of the part, from 0
  std::string partName;  // empty: none
  std::string partId;    // the part's id attribute
  int diatonic = 0;      // the part's transposition, octave changes included
  int chromatic = 0;
  pugi::xml_node partNameElement;      // <part-name>, or none
  int number = 1;                      // the staff's number in its part, from 1
  int partStaves = 1;                  // how many staves the part has
  std::vector<StaffSetting> settings;  // from measure 1, position 0 on, in score order
};

// A record's bytes as stored, and stored bytes as a record: false when they
// are too few for it.
template <typename Record>
std::string BytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}
template <typename Record>
bool RecordFrom(const std::string* bytes, Record& record) {
  if (bytes == nullptr || bytes->size() < sizeof record) return false;
  std::memcpy(&record, bytes->data(), sizeof record);
  return true;
}

// The barline code of a <bar-style> text, and the text of a code (0-6).
int BarlineCode(const std::string& barStyle);
const char* BarStyle(int code);
// The transposition word: bit 13 set, the interval (diatonic steps) in bits
// 0-7 and the alteration in bits 8-11, both signed. The alteration counts
// from the note that many steps from C in C major: an instrument in B flat
// (diatonic -1, chromatic -2) is one step down to B, lowered by one.
std::uint16_t TranspositionWord(int diatonic, int chromatic);

// Stores the score's records; measure numbers from `firstNumber`.
void StoreScoreRecords(const std::vector<MeasureOrigin>& measures, const std::vector<StaffOrigin>& staves,
                       const ClefTable& clefs, int firstNumber, RecordStore& store);

}  // namespace host::musicxml

// Reads a partwise MusicXML score into the host's document.
//
// Each part's staves, in part order and then staff order, are the staff
// slots 1..N, and staff IDs equal slots. Host measure n is the n-th
// <measure> of every part. The voices of a staff are layers 0 to 3 in each
// measure, as VoiceLayers.h says. An entry's position is its onset in the
// measure in EDU (1024 a quarter note); a <chord/> note joins the entry before
// it, a rest is an entry without notes, a grace note an entry at the onset of
// the note after it. Notes before a part's first <divisions> count in the
// divisions it declares there. Durations, onsets and measures must fit the
// host's 32-bit EDU, and numbers that count things must be whole. A
// direction on a staff its part lacks makes no record and is kept as it is,
// with a warning. Pitches map as PitchMapping.h says, from the key of the
// measure's record (the first staff's when the measure begins) on every
// staff: the host spells a note from its measure's one key, so a staff in
// another key (a transposing part, a key change inside the measure) carries
// the difference in its notes' raise/lower values. The document's data
// records are made as ScoreRecords.h and ScoreMarkings.h say.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "host/document/Document.h"
#include "host/musicxml/PitchMapping.h"
#include "host/musicxml/ScoreMarkings.h"
#include "host/musicxml/ScoreRecords.h"
#include "host/musicxml/SourceEncoding.h"
#include "host/musicxml/SourceText.h"

namespace host::musicxml {

// The score cannot be read: the message names the file and the problem.
class MusicXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws MusicXmlError for the named file: "name: problem".
[[noreturn]] void Fail(const std::string& name, const std::string& problem);

inline constexpr int kEduPerQuarter = 1024;

// Where an entry of the document came from.
struct EntryOrigin {
  Key key;                                  // its pitches count from it: the key of its measure's record
  int staffId = 0, measure = 0, layer = 0;  // the cell it was read into
  std::int32_t position = 0, duration = 0;  // as read
  pugi::xml_node first;                     // the <note> element that began it (a rest for a rest)
  std::vector<pugi::xml_node> notes;        // the <note> elements of its notes; note ID n is notes[n - 1]
  std::vector<WrittenPitch> pitches;        // their pitches as written
};

struct ImportedScore {
  ImportedScore() = default;
  // The tree points into the buffer, which moves with it (the reader keeps
  // it out of the string's own small storage) and is never copied.
  ImportedScore(const ImportedScore&) = delete;
  ImportedScore& operator=(const ImportedScore&) = delete;
  ImportedScore(ImportedScore&&) = default;
  ImportedScore& operator=(ImportedScore&&) = default;

  SourceText text;          // the score as UTF-8, as parsed: the file's bytes when it is UTF-8
  SourceEncoding encoding;  // the file's own encoding, and its bytes when it is another
  std::string buffer;       // the text, parsed in place: no longer the text
  pugi::xml_document xml;   // parsed from the buffer, comments and whitespace kept
  Document document;
  std::vector<EntryOrigin> origins;           // entry number n came from origins[n - 1]
  std::vector<MeasureOrigin> measures;        // measure n from measures[n - 1]
  std::vector<StaffOrigin> staves;            // staff n from staves[n - 1]
  std::vector<ExpressionOrigin> expressions;  // text expression definition n from expressions[n - 1]
  std::vector<SkippedMarking> skipped;        // markings the host has no record for
  // The voice each layer was read from, in every cell that holds entries of
  // the file; by staff ID, measure and layer.
  std::map<std::tuple<int, int, int>, std::string> voices;
  // What was read in a way the user should hear of, one line each, naming
  // the file and where.
  std::vector<std::string> warnings;
  // The records of the kinds in MarkingTags() as read, so that the writer
  // can tell what a command changed.
  RecordStore recordsAsRead;

  // Where an entry came from; null for an entry the reader did not make.
  const EntryOrigin* OriginOf(std::uint32_t entryNumber) const {
    return entryNumber >= 1 && entryNumber <= origins.size() ? &origins[entryNumber - 1] : nullptr;
  }
  // The voice read into a cell's layer; empty for none.
  const std::string& VoiceRead(int staffId, int measure, int layer) const;
};

// The host's tuplet definitions (EDTTuplet2005 words), made from a
// <tuplet type="start"> and its stop within one measure and voice: the
// actual and normal note counts of the <time-modification>, and the span in
// EDU from the onset of the entry that starts it to the end of the one that
// stops it. The remaining words are 0.
inline constexpr int kTupletActualWord = 0;
inline constexpr int kTupletNormalWord = 1;
inline constexpr int kTupletSpanWord = 2;

// The <chord/> rests of the entry that `first` began: a rest in a chord
// joins the entry of the last note before it that is no chord note, and
// makes no note of it. An edit that takes the entry's first element away
// takes these too, or they would read back as entries of their own.
std::vector<pugi::xml_node> ChordRestsOf(const pugi::xml_node& first);

// Reads the file; throws MusicXmlError.
void ReadMusicXmlFile(const std::string& path, ImportedScore& score);
// Reads a score from a file's bytes in memory, in any encoding
// SourceEncoding reads; `name` stands for the file in messages. What the
// parser lets through but XML does not (a second root element, text
// outside the root, references to characters XML does not allow) is
// refused as malformed.
void ReadMusicXml(std::string bytes, const std::string& name, ImportedScore& score);

}  // namespace host::musicxml

// Writes the document's changes back into the MusicXML file it was read
// from. Only what changed is rewritten, in the file's own bytes: everything
// else (declaration, DOCTYPE, comments, whitespace, line ends) stays as the
// user wrote it. A changed pitch rewrites that note's step, alteration and
// octave, never its sounding pitch.
#pragma once

#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/SourcePatcher.h"

namespace host::musicxml {

struct EntryChange {
  // A changed entry has pitches before and after; an added one only after,
  // a removed one only before.
  enum class Kind { kChanged, kAdded, kRemoved };
  int measure = 0;
  int staffId = 0;
  int layer = 0;
  int position = 0;
  // Pitches in note order; PitchNames gives them in scientific pitch
  // notation. Kept as pitches: a large score has a change for most entries.
  std::vector<WrittenPitch> before;
  std::vector<WrittenPitch> after;
  Kind kind = Kind::kChanged;
};

struct WrittenScore {
  // The file's bytes: in its own encoding, with its byte order mark. Made of
  // the score's text, which must outlive it; written out in pieces, so a
  // large score is never copied whole.
  PatchedText bytes;
  std::vector<EntryChange> changes;
  std::vector<std::string> recordChanges;  // barlines and names, a line each

  std::string Text() const { return bytes.Text(); }
};

// The pitches in scientific pitch notation ("C#4"), in order.
std::vector<std::string> PitchNames(const std::vector<WrittenPitch>& pitches);

// MusicXML's octaves.
inline constexpr int kLowestOctave = 0;
inline constexpr int kHighestOctave = 9;
// "<pitch><step>C</step><alter>1</alter><octave>4</octave></pitch>".
std::string PitchElement(const WrittenPitch& pitch);
// An entry's place for messages: "measure 3, staff 1, layer 2" (layers as
// a user counts them).
std::string Where(int measure, int staffId, int layer);

// The file with the document's changes; throws MusicXmlError, naming `name`,
// for a change MusicXML cannot hold or this writer cannot express.
WrittenScore WriteChanges(const ImportedScore& score, const std::string& name);

}  // namespace host::musicxml

// Writes back what a command changed of a score's markings:
//
// - articulations added to or removed from an entry (its articulation
//   records differ from those read): the elements of a removed kind go from
//   every note of the entry; an added kind is written on the entry's first
//   note (the first that stays, when the command removed notes), inside its
//   <notations> and <articulations>, made where missing; a fermata goes into
//   <notations> itself. An entry keeps the kinds its records name even when
//   the note that carried one is gone.
// - the text of an expression definition: the <words> of every direction
//   that uses it get the new text (the direction's first <words> all of it,
//   the others none), or, for dynamics, its first <dynamics> the new mark,
//   which must be one MusicXML has.
//
// Every other change to the records that MarkingTags() lists, and an
// articulation whose definition is not the host's own, is a clear error:
// MusicXML holds no other of them as this host reads it.
#pragma once

#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/SourcePatcher.h"

namespace host::musicxml {

// Adds the edits to the patcher, after those of the notes; returns one line
// per change for the summary. Throws MusicXmlError naming `name`.
std::vector<std::string> WriteMarkingChanges(const ImportedScore& score, Patcher& patcher, const std::string& name);

}  // namespace host::musicxml

// Which note elements a changed entry's notes are, before and after the
// command, so that the report can colour them.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"

namespace host::report {

// The places, in note order, of the notes of an entry that changed, given
// its pitches before and after. With as many notes on both sides, each note
// kept its element, so a note changed where its pitch did; otherwise notes
// came or went, and the changed ones are those the other side lacks. An
// entry whose pitches are all as they were (a note rewritten to its own
// pitch) shows all its notes.
struct ChangedPlaces {
  std::vector<std::size_t> before;
  std::vector<std::size_t> after;
};
ChangedPlaces ChangedNotes(const std::vector<std::string>& before, const std::vector<std::string>& after);

// A change with the elements to colour: in the score as read, and in the
// written score as read back. A rest that became notes, or notes that became
// a rest, colour the rest.
struct MarkedChange {
  const musicxml::EntryChange* change = nullptr;
  std::vector<pugi::xml_node> before;
  std::vector<pugi::xml_node> after;
};

// One per change, in the same order. An entry is found by its staff,
// measure, position and voice (a layer written into the score may read back
// as another), and among entries there (a grace note and the note it leads
// to) by its pitches.
std::vector<MarkedChange> MarkChanges(const musicxml::ImportedScore& input,
                                      const musicxml::ImportedScore& output,
                                      const std::vector<musicxml::EntryChange>& changes);

}  // namespace host::report

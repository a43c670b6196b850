// What a plug-in changed outside the region it was given: the document as it
// was before the plug-in ran, against the document after.
#pragma once

#include <string>
#include <vector>

#include "host/document/Document.h"
#include "interface/HostRecords.h"

namespace host::validate {

// One line per change to the notes of an entry outside the region: an
// entry removed, added, moved, or whose notes, rest or duration changed.
// What a frame's clean-up does to a rest (a placeholder note record) is no
// change. At most `limit` lines, then one that counts the rest.
std::vector<std::string> ChangesOutsideRegion(const Document& before, const Document& after, const EREGION& region,
                                              std::size_t limit = 5);

// How many entries changed anywhere (in notes, rest, position, duration or
// number), counted in time order per cell: what the plug-in did.
int ChangedEntries(const Document& before, const Document& after);

}  // namespace host::validate

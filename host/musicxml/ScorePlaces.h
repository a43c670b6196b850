// Places in a score named as a musician names them: measures by the numbers
// printed on the page, beats of the time signature in force, parts and
// their staves by name. Each turns into what the host counts (measure
// indexes from 1, positions in EDU, staff slots), and back for messages.
//
// Printed numbers are the first part's measure number attributes, as
// written: a pickup is usually "0", a measure split in two (the second half
// implicit) repeats its number, and a number need not be numeric ("X1",
// "12a"). A number names the first measure that carries it; a measure
// without one is named by its index. Beats count from 1 in the time
// signature's beat type (a 6/8 measure has six); a pickup that opens the
// score counts its beats back from its end, as it sounds, and the later part
// of a measure split in two goes on counting where the earlier one ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"

namespace host::musicxml {

// A measure as printed in the score: its number, or its index when it has
// none.
std::string PrintedMeasure(const ImportedScore& score, int measure);
// The same for messages, with the index where it differs: "0 (index 1)".
std::string MeasureLabel(const ImportedScore& score, int measure);

// "A-B" or "A" by printed numbers: the first measure numbered A to the last
// of the run of measures numbered B that first follows it (a measure split
// in two is whole). The hyphen splits the text only where both sides are
// numbers of the score, so a number that holds one still names itself.
// Throws MusicXmlError, naming `option`, for a number the score lacks (with
// the nearest ones it has) or a range that ends before it begins.
std::pair<int, int> MeasuresByNumber(const ImportedScore& score, std::string_view text,
                                     const std::string& option);

// A beat of a measure: "M:B", M a printed number, B from 1 as a whole number,
// a decimal ("2.5") or a fraction ("5/2").
struct BeatPlace {
  int measure = 0;            // index from 1
  std::int32_t position = 0;  // EDU from the measure's start
};
// Throws MusicXmlError, naming `option`, for text that is not one, a
// measure the score lacks, or a beat outside the measure (naming its time
// signature).
BeatPlace PlaceOfBeat(const ImportedScore& score, std::string_view text, const std::string& option);

// The beat, from 1, at a position of a measure.
double BeatAt(const ImportedScore& score, int measure, std::int32_t position);
// A beat as a line shows it: "3", "2.5", "1.333".
std::string BeatText(double beat);

// The part as the user names it: its name, or its id when it has none.
const std::string& PartLabel(const StaffOrigin& staff);

// The staff slots (from 1, ascending, each once) of the parts named in a
// list "NAME[,NAME...]": a part's id or its name as written; a name several
// parts share names them all. Throws MusicXmlError, naming `option` and the
// parts there are, for a name no part has.
std::vector<int> SlotsOfParts(const ImportedScore& score, std::string_view list, const std::string& option);

// The staff slots of a list of staves "ITEM[,ITEM...]", each a slot "A", a
// run of slots "A-B", or a staff of a part "PART:N" (N from 1 in that
// part). Throws MusicXmlError, naming `option`, for one the score lacks.
std::vector<int> SlotsOfStaves(const ImportedScore& score, std::string_view list, const std::string& option);

// Ascending slots as runs of neighbours: {1, 2, 4} is {1-2, 4-4}.
std::vector<std::pair<int, int>> SlotRuns(const std::vector<int>& slots);

}  // namespace host::musicxml

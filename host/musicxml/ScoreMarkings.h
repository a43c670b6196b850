// The markings of an imported score as the host keeps them: expressions,
// MIDI expressions and articulations.
//
//   SODY  one expression assignment per text expression, keyed by measure and
//         incident (document order within the measure, part after part):
//         the definition, the position (the direction's onset plus its
//         <offset>, in EDU, never before the measure's start), the staff
//         (the part's first staff + <staff> - 1) and, for a direction
//         without <staff> in a part of several staves, the staff list of
//         all of them (the assignment's staff is the first)
//   SODT  one text expression definition per distinct text of a category
//         (16 bytes: text block, category); equal texts share one, as the
//         entries of a library of expressions do
//   SOTX  one text block per definition, numbered after those of part names
//   txxp  the text, keyed by the definition's number: UTF-8 with its NUL;
//         the <words> of a direction run together, or the marks of its
//         <dynamics> run together ("mf", "sfz"; <other-dynamics> as
//         written). A direction with both makes two expressions, in the
//         order they first appear.
//   otDC  staff lists of kind 1, keyed by list number and incident: one list
//         per set of staves a direction applies to, each element a staff
//   dtME  MIDI expressions, cell details keyed by staff, measure and
//         incident: a <sound> with tempo (kind 1, quarter notes a minute) or
//         dynamics (kind 2, percent of forte), both in hundredths; at the
//         direction's onset (its <offset> only when that says sound="yes"),
//         on its staff. A <sound> of the measure itself goes to the part's
//         first staff.
//   edIM  articulations, entry details keyed by entry number and incident:
//         one per kind and entry, whatever notes of a chord carry it, in the
//         order they first appear; each entry that has any has the
//         articulation flag set
//   4F 04 49 58  the host's articulation definitions, the whole table
//         (ArticulationKinds), numbered from 1, whether the score uses them
//         or not, so that a command can add any of them
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/document/RecordStore.h"
#include "interface/ScoreElementRecords.h"

namespace host::musicxml {

// Where the host places an articulation when it places it itself: the side
// code of the definition's automatic positioning.
namespace side {
inline constexpr std::uint16_t kNoteSide = 0;  // on the notehead's side, away from the stem
inline constexpr std::uint16_t kStemSide = 1;
inline constexpr std::uint16_t kAbove = 2;   // above the staff, whatever the stem
inline constexpr std::uint16_t kBelow = 3;   // below the staff, whatever the stem
inline constexpr std::uint16_t kBeside = 4;  // beside the notehead (before or after it)
}  // namespace side

// The font of every articulation's main symbol: the document's music font.
inline constexpr std::uint8_t kMusicFont = 1;

// One articulation definition of the host.
struct ArticulationKind {
  const char* name;      // its MusicXML element: in <articulations>, or "fermata" in <notations>
  std::uint16_t symbol;  // the main symbol's character in the music font
  std::uint16_t side;    // side code
};

// The host's articulation definitions: definition n is kinds[n - 1].
inline constexpr int kArticulationKindCount = 17;
const ArticulationKind* ArticulationKinds();
// The definition number of a MusicXML articulation element; 0 when the host
// has none for it.
int ArticulationDefinition(const char* name);
inline constexpr int kFermataDefinition = 17;
// The definition record of a kind.
EDTArticulationDef ArticulationDefRecord(const ArticulationKind& kind);
const char* SideName(std::uint16_t code);

// The articulation kinds of one entry, each once, in the order they first
// appear.
struct EntryArticulations {
  std::uint8_t definitions[kArticulationKindCount];
  int count = 0;
  void Add(int definition);
};

// A text expression definition and the directions that use it.
struct ExpressionOrigin {
  std::uint16_t category = quavix::textexpressioncategory::kWords;
  std::string text;                        // as read
  std::vector<pugi::xml_node> directions;  // each <direction> that has the text
};

// What the reader left out, with how often and where first.
struct SkippedMarking {
  std::string what;
  std::string firstAt;
  int count = 0;
};

// Collects the expressions of a score while its parts are read, then stores
// them. `name` stands for the file in errors.
class MarkingCollector {
 public:
  MarkingCollector(const std::string& name, int measures);

  // A text expression at a position of a measure. `staves` > 1 assigns it
  // to the staves from `staff` on through a staff list. `where` names the
  // place, for an error only.
  void AddExpression(int measure, std::int32_t position, int staff, int staves, std::uint16_t category,
                     const std::string& text, const pugi::xml_node& direction,
                     const std::function<std::string()>& where);
  void AddMidiExpression(int staff, int measure, std::int32_t position, std::uint16_t kind, std::int32_t value);
  // Counts something left out, said as the three parts run together;
  // `where` is asked only the first time. Nothing is allocated after it.
  void Skip(const char* what, const char* element, const char* rest, const std::function<std::string()>& where);

  // Stores the records, the articulation definitions with them; moves the
  // definitions' origins out.
  void Store(RecordStore& store, std::vector<ExpressionOrigin>& expressions);
  const std::vector<SkippedMarking>& Skipped() const { return skipped_; }

 private:
  const std::string& name_;
  std::vector<std::uint16_t> nextIncident_;  // by measure - 1
  struct Assignment {
    std::uint16_t measure;
    std::uint16_t incident;
    EDTExpression record;
  };
  std::vector<Assignment> assignments_;
  std::unordered_map<std::string, std::uint16_t> definitionNumbers_;  // category byte + text
  std::vector<ExpressionOrigin> definitions_;
  std::map<std::pair<int, int>, std::uint16_t> lists_;  // (first staff, staves) -> list number
  std::unordered_map<std::uint32_t, std::uint16_t> nextMidiIncident_;  // staff << 16 | measure
  struct Midi {
    RecordKey key;
    EDTMidiExpression record;
  };
  std::vector<Midi> midi_;
  std::vector<SkippedMarking> skipped_;
};

// The tags of the records the reader keeps a copy of as read
// (ImportedScore::recordsAsRead): markings, staff settings, pages and staves.
const std::vector<std::uint32_t>& MarkingTags();

// The dynamics marks MusicXML has an element for ("p", "sfz", ...).
bool IsDynamicsMark(const std::string& text);

}  // namespace host::musicxml

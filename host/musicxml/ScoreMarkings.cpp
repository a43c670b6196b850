/*
 * Holds the host's table of articulations and its dynamics marks, and a MarkingCollector that
 * numbers the expressions, staff lists and MIDI expressions found while reading and counts what
 * reading skips. Add and Skip calls come during reading. Store then writes articulation
 * definitions, expressions, definitions with their text blocks and texts, staff lists and MIDI
 * expressions as records, and moves the definitions out to the caller.
 */
#include "host/musicxml/ScoreMarkings.h"

#include <cstring>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/ScoreRecords.h"
#include "interface/RecordTags.h"

namespace host::musicxml {
namespace {

// Each kind's definition number is its index plus one, so this order is the numbering written into
// articulation records and shown by the dump; fermata must stay last, as the assertion below
// checks.
constexpr ArticulationKind kKinds[kArticulationKindCount] = {
    {"accent", 0xE4A0, side::kNoteSide},
    {"strong-accent", 0xE4AC, side::kAbove},
    {"staccato", 0xE4A2, side::kNoteSide},
    {"tenuto", 0xE4A4, side::kNoteSide},
    {"detached-legato", 0xE4B2, side::kNoteSide},
    {"staccatissimo", 0xE4A6, side::kNoteSide},
    {"spiccato", 0xE4AA, side::kNoteSide},
    {"scoop", 0xE5D0, side::kBeside},
    {"plop", 0xE5E0, side::kBeside},
    {"doit", 0xE5D5, side::kBeside},
    {"falloff", 0xE5D8, side::kBeside},
    {"breath-mark", 0xE4CE, side::kAbove},
    {"caesura", 0xE4D1, side::kAbove},
    {"stress", 0xE4B6, side::kNoteSide},
    {"unstress", 0xE4B8, side::kNoteSide},
    {"soft-accent", 0xED40, side::kNoteSide},
    {"fermata", 0xE4C0, side::kAbove},
};
static_assert(kFermataDefinition == kArticulationKindCount);

// IsDynamicsMark matches these exactly and case-sensitively.
constexpr const char* kDynamicsMarks[] = {"p",   "pp",   "ppp", "pppp", "ppppp", "pppppp", "f",  "ff",
                                          "fff", "ffff", "fffff", "ffffff", "mp",  "mf",  "sf", "sfp",
                                          "sfpp", "fp",  "rf",  "rfz",  "sfz",   "sffz",   "fz", "n",
                                          "pf",  "sfzp"};

// The highest number a 16-bit item number or incident may take: 0xFFFF asks
// the host to assign one.
constexpr int kMaxNumber = 0xFFFE;

}  // namespace

const ArticulationKind* ArticulationKinds() { return kKinds; }

int ArticulationDefinition(const char* name) {
  for (int i = 0; i < kArticulationKindCount; ++i) {
    // Returns the 1-based definition number, or 0 for a name not in the table.
    if (std::strcmp(kKinds[i].name, name) == 0) return i + 1;
  }
  return 0;
}

EDTArticulationDef ArticulationDefRecord(const ArticulationKind& kind) {
  EDTArticulationDef record{};
  record.mainSymbol = kind.symbol;
  record.mainSymbolFont = kMusicFont;
  // The automatic-position flag is always set, with the kind's side or-ed in; the dump reads the
  // side back through the side code mask.
  record.autoPosition = static_cast<std::uint16_t>(quavix::articulationflag::kAutoPosition | kind.side);
  return record;
}

const char* SideName(std::uint16_t code) {
  switch (code) {
    case side::kNoteSide:
      return "note side";
    case side::kStemSide:
      return "stem side";
    case side::kAbove:
      return "above";
    case side::kBelow:
      return "below";
    case side::kBeside:
      return "beside the note";
    default:
      return "none";
  }
}

void EntryArticulations::Add(int definition) {
  // A definition already listed is not added twice.
  for (int i = 0; i < count; ++i) {
    if (definitions[i] == definition) return;
  }
  definitions[count++] = static_cast<std::uint8_t>(definition);
}

const std::vector<std::uint32_t>& MarkingTags() {
  static const std::vector<std::uint32_t> kTags = {
      quavix::tag::kExpression,   quavix::tag::kTextExpressionDef, quavix::tag::kTextBlock,
      quavix::tag::kExpressionText, quavix::tag::kStaffList1,      quavix::tag::kStaffList2,
      quavix::tag::kStaffList3,   quavix::tag::kStaffList4,        quavix::tag::kMidiExpression,
      quavix::tag::kArticulation, quavix::tag::kArticulationDef,   quavix::tag::kCurrentStaffSpec,
      quavix::tag::kPage,         quavix::tag::kStaff};
  return kTags;
}

bool IsDynamicsMark(const std::string& text) {
  for (const char* mark : kDynamicsMarks) {
    if (text == mark) return true;
  }
  return false;
}

MarkingCollector::MarkingCollector(const std::string& name, int measures)
    : name_(name), nextIncident_(static_cast<std::size_t>(measures), 0) {}

void MarkingCollector::AddExpression(int measure, std::int32_t position, int staff, int staves,
                                     std::uint16_t category, const std::string& text,
                                     const pugi::xml_node& direction,
                                     const std::function<std::string()>& where) {
  // Incidents count from 0 for each measure (measure is 1-based) and are checked before use, so
  // the largest is 0xFFFE.
  std::uint16_t& incident = nextIncident_[static_cast<std::size_t>(measure - 1)];
  if (incident > kMaxNumber) Fail(name_, "more expressions in one measure than the host can number (" + where() + ")");
  // Definitions are shared only when both category and text match, so the same words as dynamics
  // and as plain words get two definitions. Numbers start at 1 in order of first appearance, and
  // every direction that uses a definition is kept with it.
  std::string key(1, static_cast<char>(category));
  key += text;
  auto [it, added] = definitionNumbers_.emplace(std::move(key), static_cast<std::uint16_t>(definitions_.size() + 1));
  if (added) {
    if (definitions_.size() >= static_cast<std::size_t>(kMaxNumber))
      Fail(name_, "more distinct expressions than the host can number (" + where() + ")");
    definitions_.push_back(ExpressionOrigin{category, text, {}});
  }
  definitions_[it->second - 1u].directions.push_back(direction);

  EDTExpression record{};
  record.textExpressionDef = it->second;
  // The low half is sign-extended when the halves are put together again.
  record.positionLow = static_cast<std::int16_t>(static_cast<std::uint16_t>(position & 0xFFFF));
  // Example: position 40000 gives low -25536 and high 1, and position 70000 gives low 4464 and
  // high 1.
  record.positionHigh = static_cast<std::int16_t>((position - record.positionLow) / 65536);
  record.staff = static_cast<std::int16_t>(staff);
  // Only markings over more than one staff get a staff list, one list per distinct first staff and
  // staff count, numbered by first appearance; other markings keep staffList 0.
  if (staves > 1) {
    auto list = lists_.emplace(std::make_pair(staff, staves), static_cast<std::uint16_t>(lists_.size() + 1)).first;
    record.staffList = list->second;
  }
  assignments_.push_back({static_cast<std::uint16_t>(measure), incident++, record});
}

void MarkingCollector::AddMidiExpression(int staff, int measure, std::int32_t position, std::uint16_t kind,
                                         std::int32_t value) {
  // Counted separately for each staff and measure, with the staff packed into the high 16 bits and
  // the measure into the low 16.
  std::uint16_t& incident =
      nextMidiIncident_[static_cast<std::uint32_t>(staff) << 16 | static_cast<std::uint32_t>(measure)];
  if (incident > kMaxNumber) {
    Fail(name_, "more MIDI expressions on staff " + std::to_string(staff) + " in measure " + std::to_string(measure) +
                    " than the host can number");
  }
  EDTMidiExpression record{};
  record.position = position;
  record.kind = kind;
  record.value = value;
  midi_.push_back({CellDetailKey(static_cast<std::uint16_t>(staff), static_cast<std::uint16_t>(measure), incident++),
                   record});
}

void MarkingCollector::Skip(const char* what, const char* element, const char* rest,
                            const std::function<std::string()>& where) {
  // Compares against the three parts in place rather than building the joined string. A repeat
  // only raises the count and keeps the first place, and where() is called only for a new entry.
  const std::size_t lengths[] = {std::strlen(what), std::strlen(element), std::strlen(rest)};
  for (SkippedMarking& skipped : skipped_) {
    const std::string& said = skipped.what;
    if (said.size() == lengths[0] + lengths[1] + lengths[2] && said.compare(0, lengths[0], what) == 0 &&
        said.compare(lengths[0], lengths[1], element) == 0 && said.compare(lengths[0] + lengths[1], lengths[2], rest) == 0) {
      ++skipped.count;
      return;
    }
  }
  skipped_.push_back({std::string(what) + element + rest, where(), 1});
}

void MarkingCollector::Store(RecordStore& store, std::vector<ExpressionOrigin>& expressions) {
  // Every articulation definition is stored, whether used or not.
  for (int i = 0; i < kArticulationKindCount; ++i) {
    store.Put(quavix::tag::kArticulationDef, NumberedKey(static_cast<std::uint16_t>(i + 1)),
              BytesOf(ArticulationDefRecord(kKinds[i])));
  }
  for (const Assignment& assignment : assignments_) {
    store.Put(quavix::tag::kExpression, NumberedKey(assignment.measure, static_cast<std::int16_t>(assignment.incident)),
              BytesOf(assignment.record));
  }
  // The definitions' text blocks come after those of the part names.
  RecordKey last;
  // Previous from an all-0xFF key finds the highest text block stored so far, and the new blocks
  // follow it, or start at 1 when there is none. Example: a last block of 3 and two definitions
  // give blocks 4 and 5.
  last.fill(0xFF);
  const int firstBlock = store.Previous(kTextBlockTag, last) ? KeyUnsigned16(last, 0) + 1 : 1;
  if (firstBlock + static_cast<int>(definitions_.size()) > kMaxNumber + 1)
    Fail(name_, "more texts than the host can number");
  for (std::size_t d = 0; d < definitions_.size(); ++d) {
    const auto number = static_cast<std::uint16_t>(d + 1);
    const auto block = static_cast<std::uint16_t>(firstBlock + static_cast<int>(d));
    EDTTextExpressionDef definition{};
    definition.textBlock = block;
    definition.category = definitions_[d].category;
    store.Put(quavix::tag::kTextExpressionDef, NumberedKey(number), BytesOf(definition));
    EDTTextBlock2004 text{};
    text.rawTextNumber = static_cast<std::int16_t>(number);  // under the expression text tag
    store.Put(kTextBlockTag, NumberedKey(block), BytesOf(text));
    // Each text is stored with a closing NUL, under its definition's number.
    store.Put(quavix::tag::kExpressionText, NumberedKey(number), definitions_[d].text + '\0');
  }
  for (const auto& [staves, number] : lists_) {
    for (int s = 0; s < staves.second; ++s) {
      // Each list element holds one staff, keyed by list number and place, so a list for staff 3
      // over 2 staves holds 3 and 4. All elements go under the first staff list tag.
      EDTStaffListElement element{static_cast<std::int16_t>(staves.first + s)};
      store.Put(quavix::tag::kStaffList1, NumberedKey(number, static_cast<std::int16_t>(s)), BytesOf(element));
    }
  }
  for (const Midi& midi : midi_) store.Put(quavix::tag::kMidiExpression, midi.key, BytesOf(midi.record));
  // After this call the collector holds no definitions.
  expressions = std::move(definitions_);
  definitions_.clear();
}

}  // namespace host::musicxml

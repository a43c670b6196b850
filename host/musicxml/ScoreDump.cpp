/*
 * Prints an imported score for inspection, as plain text or as JSON, with both forms walking the
 * same data in the same order. Each form gives the staff and measure counts, then each frame's
 * entries and their notes spelled as pitches. It continues with every record in the store, showing
 * its tag, the four 16-bit words of its key, its size and the fields FieldsOf decodes, and ends
 * with the markings the reader skipped. The text form shows flags in hex and quotes texts as they
 * are, while the JSON form gives flags in decimal and passes every name and text through
 * JsonString.
 */
#include "host/musicxml/ScoreDump.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/PreferenceRecords.h"
#include "host/musicxml/ScoreRecords.h"
#include "host/support/Escape.h"
#include "interface/MeasureRecords.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"

namespace host::musicxml {
namespace {

// Uppercase hex after "0x", zero-padded to at least `digits` digits: Hex(0x1F, 4) is "0x001F". The
// buffer holds a full 32-bit value with its prefix.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Spells a note from its displacement and raise/lower in the key its entry's origin records; an
// entry without an origin is spelled in a default Key.
std::string Spelled(const ImportedScore& score, const EXENTRY& entry, const EXNOTE& note) {
  const EntryOrigin* origin = score.OriginOf(std::uint32_t{entry.entryNumber});
  const Key key = origin != nullptr ? origin->key : Key{};
  return ScientificPitch(ToWrittenPitch({note.displacement, note.raiseLower}, key));
}

// Calls visit(staffId, measure, layer, entries) for every frame with entries,
// by slot, measure and layer.
template <typename Visit>
void ForEachFrame(const Document& doc, Visit visit) {
  for (const Document::CellPlace& cell : doc.CellsWithEntries(Document::CellOrder::kSlotFirst))
    visit(cell.staffId, cell.measure, cell.layer, doc.Entries(cell.staffId, cell.measure, cell.layer));
}

// A field of a record as the dump shows it: a number or a text.
struct Field {
  // Only one of number and text is meaningful, as isText says; Number and Text set the flag to
  // match.
  std::string name;
  long number = 0;
  std::string text;
  bool isText = false;
};

Field Number(std::string name, long value) { return Field{std::move(name), value, "", false}; }
Field Text(std::string name, std::string value) { return Field{std::move(name), 0, std::move(value), true}; }

// Reads the tag's four bytes from the highest down as characters, so 0x41424344 prints as "ABCD".
// If any byte is not printable ASCII, the whole tag prints as eight hex digits instead.
std::string TagName(std::uint32_t tag) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((tag >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E) return Hex(tag, 8);
    name += c;
  }
  return name;
}

// A text field: up to its NUL or the end of the field.
template <std::size_t N>
std::string TextIn(const char (&field)[N]) {
  // A field filled to its last byte without a NUL gives all N characters.
  return std::string(field, static_cast<std::size_t>(std::find(field, field + N, '\0') - field));
}

// A raw text up to its NUL.
std::string RawText(const std::string* body) {
  return body == nullptr ? std::string() : body->substr(0, body->find('\0'));
}

// The text of an expression definition: definition, text block, raw text
// under the expression text tag.
std::string ExpressionText(const RecordStore& store, std::uint16_t number) {
  // Follows definition, text block and raw text, and any missing or unreadable link gives an empty
  // text. The raw text number is looked up under the expression text tag, not the raw text tag.
  EDTTextExpressionDef definition;
  EDTTextBlock2004 block;
  if (!RecordFrom(store.Find(quavix::tag::kTextExpressionDef, NumberedKey(number)), definition) ||
      !RecordFrom(store.Find(kTextBlockTag, NumberedKey(definition.textBlock)), block))
    return {};
  return RawText(
      store.Find(quavix::tag::kExpressionText, NumberedKey(static_cast<std::uint16_t>(block.rawTextNumber))));
}

const char* CategoryName(std::uint16_t category) {
  return category == quavix::textexpressioncategory::kWords      ? "words"
         : category == quavix::textexpressioncategory::kDynamics ? "dynamics"
                                                                 : "other";
}

std::string ArticulationName(int definition) {
  // Definition numbers are 1-based indexes into ArticulationKinds; 0 and anything past the table
  // count as not the host's.
  return definition >= 1 && definition <= kArticulationKindCount ? ArticulationKinds()[definition - 1].name
                                                                 : "not the host's";
}

// What the host's records mean, for the tags the reader makes
// (ScoreRecords.h, ScoreMarkings.h); other records show their size only.
std::vector<Field> FieldsOf(const RecordStore& store, std::uint32_t tag, const RecordKey& key,
                            const std::string& body) {
  // Each branch decodes only when the tag matches and the body reads as that record; otherwise the
  // next branch is tried. A body that fits none of them ends with the preference words or with its
  // size alone.
  const int barlineShift = quavix::measureflag::kBarlineShift;
  if (EDTMeasure measure; tag == quavix::kMeasureTag && RecordFrom(&body, measure)) {
    return {Number("key value", static_cast<std::uint16_t>(measure.keySignature)),
            Number("right barline", (measure.meFlag & quavix::measureflag::kBarlineMask) >> barlineShift),
            Number("left barline", (measure.newFlag & quavix::measureflag::kBarlineMask) >> barlineShift)};
  }
  if (EDTMeasureNumberRegion region; tag == quavix::kMeasureNumberRegionTag && RecordFrom(&body, region)) {
    // The region's end is shown one lower and its start number one higher than stored: an end of 9
    // and a start number of 0 show as 8 and 1.
    return {Number("start measure", region.startMeasure), Number("end measure", region.endMeasure - 1),
            Number("start number", region.startNumber + 1), Text("prefix", TextIn(region.prefix)),
            Text("suffix", TextIn(region.suffix))};
  }
  if (EDTStaff staff; tag == kStaffTag && RecordFrom(&body, staff))
    return {Number("transposition", staff.transposition), Number("full name block", staff.fullNameBlock)};
  if (EDTStaff staff; tag == kStaffSettingsTag && RecordFrom(&body, staff)) {
    // The position comes from the record's key, bytes 4 to 7, read as a signed 32-bit number.
    return {Number("from position", static_cast<std::int32_t>(KeyUnsigned32(key, 4))),
            Number("transposition", staff.transposition), Number("full name block", staff.fullNameBlock)};
  }
  if (EDTPage page; tag == kPageTag && RecordFrom(&body, page))
    return {Number("first system", page.firstSystem)};
  if (EDTExpression expression; tag == quavix::tag::kExpression && RecordFrom(&body, expression)) {
    return {Number("definition", expression.textExpressionDef),
            Text("text", ExpressionText(store, expression.textExpressionDef)),
            Number("position", expression.positionHigh * 65536L + expression.positionLow),
            Number("staff", expression.staff),
            Number("flags", expression.flags),
            Number("staff list", expression.staffList)};
  }
  if (EDTTextExpressionDef definition;
      tag == quavix::tag::kTextExpressionDef && RecordFrom(&body, definition)) {
    return {Number("text block", definition.textBlock), Text("category", CategoryName(definition.category)),
            Text("text", ExpressionText(store, KeyUnsigned16(key, 0)))};
  }
  if (tag == quavix::tag::kExpressionText) return {Text("text", RawText(&body))};
  if (EDTStaffListElement element; (tag == quavix::tag::kStaffList1 || tag == quavix::tag::kStaffList2 ||
                                    tag == quavix::tag::kStaffList3 || tag == quavix::tag::kStaffList4) &&
                                   RecordFrom(&body, element))
    return {Number("staff", element.staff)};
  if (EDTMidiExpression midi; tag == quavix::tag::kMidiExpression && RecordFrom(&body, midi)) {
    const char* kind = midi.kind == quavix::midiexpressionkind::kTempo      ? "tempo (quarter notes a minute)"
                       : midi.kind == quavix::midiexpressionkind::kDynamics ? "dynamics (percent of forte)"
                                                                            : "other";
    return {Number("position", midi.position), Text("kind", kind), Number("value in hundredths", midi.value)};
  }
  if (EDTArticulation articulation; tag == quavix::tag::kArticulation && RecordFrom(&body, articulation)) {
    return {Number("entry", static_cast<long>(KeyUnsigned32(key, 0))),
            Number("definition", articulation.definition),
            Text("articulation", ArticulationName(articulation.definition))};
  }
  if (EDTArticulationDef definition; tag == quavix::tag::kArticulationDef && RecordFrom(&body, definition)) {
    const bool automatic = (definition.autoPosition & quavix::articulationflag::kAutoPosition) != 0;
    const int side = definition.autoPosition & quavix::articulationflag::kSideCodeMask;
    // A definition without automatic placement shows side code -1 and "placed by hand".
    return {Text("articulation", ArticulationName(KeyUnsigned16(key, 0))),
            Number("main symbol", definition.mainSymbol), Number("font", definition.mainSymbolFont),
            Number("side code", automatic ? side : -1),
            Text("side", automatic ? SideName(static_cast<std::uint16_t>(side)) : "placed by hand")};
  }
  if (EDTTextBlock2004 block; tag == kTextBlockTag && RecordFrom(&body, block))
    return {Number("raw text", block.rawTextNumber)};
  if (tag == kRawTextTag) return {Text("text", body.substr(0, body.find('\0')))};
  if (EDTClefDef clef; tag == kClefDefTag && RecordFrom(&body, clef)) {
    // The sign is the first reserved byte shown as a character, and the octave change is the third
    // byte read as signed, so a stored 255 shows as -1.
    return {Number("middle line steps above C4", clef.displacementOffset),
            Text("sign", std::string(1, static_cast<char>(clef.reserved2[0]))),
            Number("line", clef.reserved2[1]),
            Number("octave change", static_cast<std::int8_t>(clef.reserved2[2]))};
  }
  // Tried last; PreferenceWords gives nothing for tags it does not know, so other records fall
  // through to no fields.
  if (auto words = PreferenceFields(tag, body, Number); !words.empty()) return words;
  return {};
}

std::vector<long> KeyFields(const RecordKey& key) {
  // The key's first eight bytes as four unsigned 16-bit words.
  return {KeyUnsigned16(key, 0), KeyUnsigned16(key, 2), KeyUnsigned16(key, 4), KeyUnsigned16(key, 6)};
}

}  // namespace

void DumpText(const ImportedScore& score, std::ostream& out) {
  const Document& doc = score.document;
  out << "staves: " << doc.StaffCount() << '\n';
  out << "measures: " << doc.MeasureCount() << '\n';
  ForEachFrame(doc, [&](int staffId, int measure, int layer, const std::vector<EXENTRY>& entries) {
    // Layer numbers are printed one higher than the frame gives them.
    out << "frame staff " << staffId << " measure " << measure << " layer " << layer + 1 << ": "
        << entries.size() << (entries.size() == 1 ? " entry\n" : " entries\n");
    for (const EXENTRY& entry : entries) {
      out << "  entry " << entry.entryNumber << " at " << entry.position << ", duration " << entry.duration
          << ", flags " << Hex(entry.flags, 8) << ", flags2 " << Hex(entry.flags2, 4) << ", "
          << (entry.noteCount == 0 ? std::string("rest") : std::to_string(entry.noteCount) + " notes")
          << '\n';
      for (int i = 0; i < entry.noteCount; ++i) {
        const EXNOTE& note = entry.notes[i];
        out << "    note " << i + 1 << ": displacement " << note.displacement << ", raise/lower "
            << note.raiseLower << ", id " << note.noteId << ", flags " << Hex(note.flags, 8) << ", "
            << Spelled(score, entry, note) << '\n';
      }
    }
  });
  // Records are listed in the store's own order, with the decoded fields after the size.
  for (const RecordStore::Record& record : doc.Records().All()) {
    const std::vector<long> key = KeyFields(record.key);
    out << "record " << TagName(record.tag) << " key " << key[0] << ' ' << key[1] << ' ' << key[2] << ' '
        << key[3] << ": " << record.body->size() << " bytes";
    for (const Field& field : FieldsOf(doc.Records(), record.tag, record.key, *record.body)) {
      out << ", " << field.name << ' '
          << (field.isText ? "\"" + field.text + "\"" : std::to_string(field.number));
    }
    out << '\n';
  }
  for (const SkippedMarking& skipped : score.skipped) {
    out << "note: skipped " << skipped.what << ", " << skipped.count
        << (skipped.count == 1 ? " time" : " times") << ", first at " << skipped.firstAt << '\n';
  }
}

void DumpJson(const ImportedScore& score, std::ostream& out) {
  const Document& doc = score.document;
  out << "{\n  \"staves\": " << doc.StaffCount() << ",\n  \"measures\": " << doc.MeasureCount()
      << ",\n  \"frames\": [";
  // This flag and the other "first" flags put a comma before every item but the first, so the
  // output stays valid JSON.
  bool firstFrame = true;
  ForEachFrame(doc, [&](int staffId, int measure, int layer, const std::vector<EXENTRY>& entries) {
    out << (firstFrame ? "\n" : ",\n") << "    {\"staff\": " << staffId << ", \"measure\": " << measure
        << ", \"layer\": " << layer + 1 << ", \"entries\": [";
    firstFrame = false;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const EXENTRY& entry = entries[e];
      out << (e == 0 ? "\n" : ",\n") << "      {\"number\": " << entry.entryNumber
          << ", \"position\": " << entry.position << ", \"duration\": " << entry.duration
          << ", \"flags\": " << entry.flags << ", \"flags2\": " << entry.flags2 << ", \"notes\": [";
      for (int i = 0; i < entry.noteCount; ++i) {
        const EXNOTE& note = entry.notes[i];
        out << (i == 0 ? "" : ", ") << "{\"displacement\": " << note.displacement
            << ", \"raiseLower\": " << note.raiseLower << ", \"id\": " << note.noteId
            << ", \"flags\": " << note.flags << ", \"pitch\": \"" << Spelled(score, entry, note) << "\"}";
      }
      out << "]}";
    }
    out << "\n    ]}";
  });
  out << "\n  ],\n  \"records\": [";
  bool firstRecord = true;
  for (const RecordStore::Record& record : doc.Records().All()) {
    const std::vector<long> key = KeyFields(record.key);
    out << (firstRecord ? "\n" : ",\n") << "    {\"tag\": " << support::JsonString(TagName(record.tag))
        << ", \"key\": [" << key[0] << ", " << key[1] << ", " << key[2] << ", " << key[3]
        << "], \"size\": " << record.body->size();
    firstRecord = false;
    for (const Field& field : FieldsOf(doc.Records(), record.tag, record.key, *record.body)) {
      out << ", " << support::JsonString(field.name) << ": "
          << (field.isText ? support::JsonString(field.text) : std::to_string(field.number));
    }
    out << "}";
  }
  out << "\n  ],\n  \"notes\": [";
  for (std::size_t i = 0; i < score.skipped.size(); ++i) {
    const SkippedMarking& skipped = score.skipped[i];
    out << (i == 0 ? "\n" : ",\n") << "    {\"skipped\": " << support::JsonString(skipped.what)
        << ", \"count\": " << skipped.count << ", \"first at\": " << support::JsonString(skipped.firstAt)
        << "}";
  }
  // With no skipped markings, the notes array closes on the same line as its "[".
  out << (score.skipped.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace host::musicxml

/*
 * Collects a document through chained calls that each forward to the held Document or its record
 * store and return the builder, so calls can be strung together. Chord and Rest first shape an
 * EXENTRY with ChordRecord or RestRecord and then go through Entry, the one path to AddEntry. Key
 * and Clefs write fixed-size records into the record store as raw bytes. Key checks its measure
 * against the measure count, so Measures has to be called before it.
 */
#include "host/document/DocumentBuilder.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "interface/MeasureRecords.h"
#include "interface/RecordTags.h"

namespace host {

DocumentBuilder& DocumentBuilder::Staves(const std::vector<int>& staffIdsInSlotOrder) {
  document_.SetStaves(staffIdsInSlotOrder);
  return *this;
}

DocumentBuilder& DocumentBuilder::Measures(int count) {
  document_.SetMeasureCount(count);
  return *this;
}

DocumentBuilder& DocumentBuilder::MaxLayers(int count) {
  document_.SetMaxLayers(count);
  return *this;
}

DocumentBuilder& DocumentBuilder::HideLayer(int layer) {
  document_.SetLayerShown(layer, false);
  return *this;
}

DocumentBuilder& DocumentBuilder::Number(int documentNumber) {
  document_.SetNumber(documentNumber);
  return *this;
}

DocumentBuilder& DocumentBuilder::Select(const EREGION& region) {
  document_.SetSelection(region);
  return *this;
}

DocumentBuilder& DocumentBuilder::Preferences(const PageFormat& format) {
  StorePreferenceRecords(document_.Records(), format);
  return *this;
}

// Slot and measure numbers are narrowed to 16 bits without a range check; the two positions are
// kept as given.
EREGION MakeRegion(int startSlot, int startMeasure, int endSlot, int endMeasure, std::int32_t startPosition,
                   std::int32_t endPosition) {
  EREGION region{};
  region.startSlot = static_cast<std::int16_t>(startSlot);
  region.startMeasure = static_cast<std::int16_t>(startMeasure);
  region.startPosition = startPosition;
  region.endSlot = static_cast<std::int16_t>(endSlot);
  region.endMeasure = static_cast<std::int16_t>(endMeasure);
  region.endPosition = endPosition;
  return region;
}

DocumentBuilder& DocumentBuilder::Select(int startSlot, int startMeasure, int endSlot, int endMeasure,
                                         std::int32_t startPosition, std::int32_t endPosition) {
  return Select(MakeRegion(startSlot, startMeasure, endSlot, endMeasure, startPosition, endPosition));
}

EXENTRY DocumentBuilder::ChordRecord(std::int32_t position, const std::vector<Pitch>& notes,
                                     std::int32_t duration) {
  // An empty list is rejected rather than turned into a rest, since the record would then carry
  // kNoteEntry with a noteCount of 0.
  if (notes.empty() || notes.size() > static_cast<std::size_t>(quavix::kMaxNotesPerEntry)) {
    throw std::invalid_argument("a chord has 1 to 12 notes; use Rest for none");
  }
  EXENTRY entry{};
  entry.flags = quavix::entryflag::kNoteEntry;
  entry.noteCount = static_cast<std::int16_t>(notes.size());
  // Note IDs are 1-based and follow list order: for three pitches the notes get IDs 1, 2 and 3,
  // each with NoteIdBits of its ID in its flags. Note slots past noteCount stay zeroed.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const auto id = static_cast<std::int16_t>(i + 1);
    entry.notes[i].displacement = notes[i].displacement;
    entry.notes[i].raiseLower = notes[i].raiseLower;
    entry.notes[i].noteId = id;
    entry.notes[i].flags = quavix::NoteIdBits(id);
  }
  entry.position = position;
  entry.duration = duration;
  return entry;
}

EXENTRY DocumentBuilder::RestRecord(std::int32_t position, std::int32_t duration) {
  // Everything but position and duration stays zero, so the record has no kNoteEntry flag and a
  // noteCount of 0.
  EXENTRY entry{};
  entry.position = position;
  entry.duration = duration;
  return entry;
}

DocumentBuilder& DocumentBuilder::Chord(int staffId, int measure, int layer, std::int32_t position,
                                        const std::vector<Pitch>& notes, std::int32_t duration) {
  return Entry(staffId, measure, layer, ChordRecord(position, notes, duration));
}

DocumentBuilder& DocumentBuilder::Rest(int staffId, int measure, int layer, std::int32_t position,
                                       std::int32_t duration) {
  return Entry(staffId, measure, layer, RestRecord(position, duration));
}

DocumentBuilder& DocumentBuilder::Key(int measure, const musicxml::Key& key) {
  // Measures are 1-based and bounded by the count set with Measures: with 4 measures, measure 0 or
  // 5 throws.
  if (measure < 1 || measure > document_.MeasureCount()) {
    throw std::out_of_range("a key for measure " + std::to_string(measure) + ", which the document lacks");
  }
  const RecordKey recordKey = NumberedKey(static_cast<std::uint16_t>(measure));
  EDTMeasure record{};
  // A stored record is read back only if it holds at least a whole EDTMeasure; otherwise, or when
  // none is stored, the record starts all zero. Only keySignature is then changed, so the other
  // fields of an existing measure record survive.
  if (const std::string* stored = document_.Records().Find(quavix::kMeasureTag, recordKey);
      stored != nullptr && stored->size() >= sizeof record) {
    std::memcpy(&record, stored->data(), sizeof record);
  }
  record.keySignature = static_cast<std::int16_t>(musicxml::KeyValue(key));
  document_.Records().Put(quavix::kMeasureTag, recordKey,
                          std::string(reinterpret_cast<const char*>(&record), sizeof record));
  return *this;
}

DocumentBuilder& DocumentBuilder::Clefs(const musicxml::ClefTable& clefs) {
  // Keys start at 0, matching the index an entry's clef field uses. Records already stored at
  // indices past the table's size are left as they are.
  for (std::size_t index = 0; index < clefs.Clefs().size(); ++index) {
    const EDTClefDef record = musicxml::ClefDefinition(clefs.Clefs()[index]);
    document_.Records().Put(quavix::tag::kClefDef, NumberedKey(static_cast<std::uint16_t>(index)),
                            std::string(reinterpret_cast<const char*>(&record), sizeof record));
  }
  return *this;
}

DocumentBuilder& DocumentBuilder::Entry(int staffId, int measure, int layer, const EXENTRY& entry) {
  document_.AddEntry(staffId, measure, layer, entry);
  return *this;
}

DocumentBuilder& DocumentBuilder::Tuplet(int staffId, int measure, int layer, const EXTUPLET& tuplet) {
  document_.AddTuplet(staffId, measure, layer, tuplet);
  return *this;
}

}  // namespace host

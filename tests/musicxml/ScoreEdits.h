// Changes to an imported score's document of the kinds a command makes
// (notes removed and added, notes turned into rests, rests into notes), and
// a comparison of documents, for the writer's tests and its fuzzer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "interface/MeasureRecords.h"

namespace qxtest {

#if defined(QX_CORPUS_DIR)
// Every score of the corpus (and its subfolders), by path.
inline std::vector<std::filesystem::path> CorpusScores() {
  std::vector<std::filesystem::path> scores;
  for (const auto& file : std::filesystem::recursive_directory_iterator(QX_CORPUS_DIR)) {
    if (file.path().extension() == ".xml" || file.path().extension() == ".musicxml") scores.push_back(file.path());
  }
  std::sort(scores.begin(), scores.end());
  return scores;
}
#endif

// Keeps a score written from a corpus score for the schema check, when the
// check asks for them (QX_WRITTEN_SCORES_DIR), under the input's name with
// a prefix.
inline void KeepForSchemaCheck(const std::filesystem::path& input, const std::string& text,
                               const std::string& prefix = "") {
  if (const char* dir = std::getenv("QX_WRITTEN_SCORES_DIR")) {
    std::ofstream(std::filesystem::path(dir) / (prefix + input.filename().string()), std::ios::binary) << text;
  }
}

struct NewNote {
  int id;
  int displacement;  // steps from the tonic in octave 4
  int raiseLower;
};

// Gives the entry these notes; none makes it a rest.
inline void SetNotes(EXENTRY& entry, const std::vector<NewNote>& notes) {
  entry.noteCount = static_cast<std::int16_t>(notes.size());
  if (notes.empty()) {
    entry.flags &= ~quavix::entryflag::kNoteEntry;
  } else {
    entry.flags |= quavix::entryflag::kNoteEntry;
  }
  for (std::size_t i = 0; i < notes.size(); ++i) {
    entry.notes[i] = EXNOTE{};
    entry.notes[i].noteId = static_cast<std::int16_t>(notes[i].id);
    entry.notes[i].displacement = static_cast<std::int16_t>(notes[i].displacement);
    entry.notes[i].raiseLower = static_cast<std::int16_t>(notes[i].raiseLower);
    entry.notes[i].flags = quavix::NoteIdBits(entry.notes[i].noteId);
  }
}

// Changes entries all over the document, in turn in each cell: the first
// note removed and a note a step above the last one added; notes turned
// into a rest; a rest turned into two notes. Returns how many changed.
inline int EditEntriesAllOver(host::Document& doc) {
  int changed = 0;
  for (const auto& [staff, measure, layer] : doc.CellsWithEntries(host::Document::CellOrder::kMeasureFirst)) {
    int turn = 0;
    for (const EXENTRY& stored : doc.Entries(staff, measure, layer)) {
      auto& entry = const_cast<EXENTRY&>(stored);
      const bool notes = (entry.flags & quavix::entryflag::kNoteEntry) != 0 && entry.noteCount > 0;
      switch (turn++ % 3) {
        case 0: {
          if (!notes) continue;
          std::vector<NewNote> next;
          for (int i = 1; i < entry.noteCount; ++i)
            next.push_back({entry.notes[i].noteId, entry.notes[i].displacement, entry.notes[i].raiseLower});
          next.push_back({50, entry.notes[entry.noteCount - 1].displacement + 1, 0});
          SetNotes(entry, next);
          break;
        }
        case 1:
          if (!notes) continue;
          SetNotes(entry, {});
          break;
        default:
          if (notes) continue;
          SetNotes(entry, {{1, 0, 0}, {2, 2, 0}});
          break;
      }
      ++changed;
    }
  }
  return changed;
}

// Removes the entry at the index from its cell, with its tuplets, as a
// saved frame without it would.
inline void RemoveEntry(host::Document& doc, int staff, int measure, int layer, int index) {
  std::vector<EXENTRY> entries = doc.Entries(staff, measure, layer);
  std::vector<EXTUPLET> tuplets;
  for (EXTUPLET tuplet : doc.Tuplets(staff, measure, layer)) {
    if (tuplet.entryIndex == index) continue;
    if (tuplet.entryIndex > index) --tuplet.entryIndex;
    tuplets.push_back(tuplet);
  }
  entries.erase(entries.begin() + index);
  doc.StoreFrame(staff, measure, layer, entries.data(), static_cast<int>(entries.size()), tuplets.data(),
                 static_cast<int>(tuplets.size()));
}

// Copies a cell's entries, with their tuplets, to the end of another layer
// of the same cell as new (unnumbered) entries, as a layer clone does.
inline void CopyLayer(host::Document& doc, int staff, int measure, int from, int to) {
  const std::vector<EXENTRY> entries = doc.Entries(staff, measure, from);
  const std::vector<EXTUPLET> tuplets = doc.Tuplets(staff, measure, from);
  const auto base = static_cast<std::int16_t>(doc.Entries(staff, measure, to).size());
  for (EXENTRY entry : entries) {
    entry.entryNumber = 0;
    doc.AddEntry(staff, measure, to, entry);
  }
  for (EXTUPLET tuplet : tuplets) {
    tuplet.entryIndex = static_cast<std::int16_t>(tuplet.entryIndex + base);
    doc.AddTuplet(staff, measure, to, tuplet);
  }
}

// Changes the voices of every staff: in each measure, the first layer is
// copied to the first layer that holds no voice there, and every fourth
// entry of the first layer is removed. Returns how many entries were added
// and removed.
inline int EditLayersAllOver(host::musicxml::ImportedScore& score) {
  host::Document& doc = score.document;
  int changed = 0;
  int turn = 0;
  int lastStaff = 0;
  for (const auto& [staff, measure, layer] : doc.CellsWithEntries(host::Document::CellOrder::kSlotFirst)) {
    if (layer != 0) continue;
    if (staff != lastStaff) turn = 0;  // counted along each staff
    lastStaff = staff;
    int unused = 1;
    while (unused < doc.MaxLayers() && !score.VoiceRead(staff, measure, unused).empty()) ++unused;
    if (unused >= doc.MaxLayers()) continue;
    changed += static_cast<int>(doc.Entries(staff, measure, 0).size());
    CopyLayer(doc, staff, measure, 0, unused);
    for (int index = static_cast<int>(doc.Entries(staff, measure, 0).size()) - 1; index >= 0; --index) {
      if (turn++ % 4 != 0) continue;
      RemoveEntry(doc, staff, measure, 0, index);
      ++changed;
    }
  }
  return changed;
}

// Every cell's entries: position and sorted pitches.
using CellPitches = std::vector<std::pair<int, std::vector<std::string>>>;
// Where a cell is: staff, measure and layer.
using CellPlace = std::tuple<int, int, int>;

// The pitches of an entry in a key, sorted.
inline std::vector<std::string> PitchesIn(const EXENTRY& entry, const host::musicxml::Key& key) {
  std::vector<std::string> pitches;
  const int count = (entry.flags & quavix::entryflag::kNoteEntry) != 0 ? entry.noteCount : 0;
  for (int i = 0; i < count; ++i) {
    pitches.push_back(host::musicxml::ScientificPitch(
        host::musicxml::ToWrittenPitch({entry.notes[i].displacement, entry.notes[i].raiseLower}, key)));
  }
  std::sort(pitches.begin(), pitches.end());
  return pitches;
}

// The pitches of an entry, in the key its measure's record holds.
inline std::vector<std::string> EntryPitches(const host::musicxml::ImportedScore& score, int measure,
                                             const EXENTRY& entry) {
  return PitchesIn(entry, measure >= 1 && measure <= static_cast<int>(score.measures.size())
                              ? score.measures[static_cast<std::size_t>(measure - 1)].key
                              : host::musicxml::Key{});
}

// Every staff's entries in each measure, over all its layers: position,
// duration and sorted pitches, in order; by measure and staff, for those
// that hold entries.
using StaffMeasure = std::vector<std::tuple<int, int, std::vector<std::string>>>;
inline std::vector<std::pair<std::pair<int, int>, StaffMeasure>> StaffMeasuresOf(
    const host::musicxml::ImportedScore& score) {
  const host::Document& doc = score.document;
  std::vector<std::pair<std::pair<int, int>, StaffMeasure>> all;
  for (const auto& [staff, measure, layer] : doc.CellsWithEntries(host::Document::CellOrder::kMeasureFirst)) {
    if (all.empty() || all.back().first != std::make_pair(measure, staff))
      all.push_back({{measure, staff}, {}});
    for (const EXENTRY& entry : doc.Entries(staff, measure, layer))
      all.back().second.emplace_back(int{entry.position}, int{entry.duration},
                                     EntryPitches(score, measure, entry));
  }
  for (auto& [place, entries] : all) std::sort(entries.begin(), entries.end());
  return all;
}

// The cells that hold entries, each with its entries' pitches.
inline std::vector<std::pair<CellPlace, CellPitches>> PitchesOf(const host::musicxml::ImportedScore& score) {
  const host::Document& doc = score.document;
  std::vector<std::pair<CellPlace, CellPitches>> cells;
  for (const auto& [staff, measure, layer] : doc.CellsWithEntries(host::Document::CellOrder::kMeasureFirst)) {
    CellPitches cell;
    for (const EXENTRY& entry : doc.Entries(staff, measure, layer)) {
      const host::musicxml::EntryOrigin* origin = score.OriginOf(std::uint32_t{entry.entryNumber});
      const host::musicxml::Key key = origin != nullptr ? origin->key : host::musicxml::Key{};
      cell.emplace_back(int{entry.position}, PitchesIn(entry, key));  // a copy: the record is packed
    }
    cells.push_back({{staff, measure, layer}, std::move(cell)});
  }
  return cells;
}

// Changes measure records all over: in turn the key moves by a fifth (and
// every second time turns minor), the right barline becomes light-heavy,
// the left one heavy-light. Returns how many measures changed.
inline int EditMeasuresAllOver(host::RecordStore& store, int measures) {
  int changed = 0;
  for (int m = 1; m <= measures; ++m) {
    const std::string* body =
        store.Find(quavix::tag::kMeasure, host::NumberedKey(static_cast<std::uint16_t>(m)));
    if (body == nullptr || body->size() < sizeof(EDTMeasure)) continue;
    EDTMeasure record;
    std::memcpy(&record, body->data(), sizeof record);
    switch (m % 3) {
      case 0: {
        const int fifths = static_cast<std::int8_t>(record.keySignature & 0xFF);
        if (fifths >= 7) continue;
        record.keySignature = static_cast<std::int16_t>(
            ((fifths + 1) & 0xFF) | ((record.keySignature ^ (m % 2 ? 0x100 : 0)) & 0x100));
        break;
      }
      case 1:
        record.meFlag = static_cast<std::uint16_t>((record.meFlag & ~0x00F0) | (2 << 4));
        break;
      default:
        record.newFlag = static_cast<std::uint16_t>((record.newFlag & ~0x00F0) | (3 << 4));
        break;
    }
    store.Put(quavix::tag::kMeasure, host::NumberedKey(static_cast<std::uint16_t>(m)),
              std::string(reinterpret_cast<const char*>(&record), sizeof record));
    ++changed;
  }
  return changed;
}

// Each measure's key value and barline codes.
inline std::vector<std::array<int, 3>> MeasureRecordsOf(const host::musicxml::ImportedScore& score) {
  std::vector<std::array<int, 3>> measures;
  for (int m = 1; m <= score.document.MeasureCount(); ++m) {
    const std::string* body = score.document.Records().Find(quavix::tag::kMeasure,
                                                            host::NumberedKey(static_cast<std::uint16_t>(m)));
    EDTMeasure record{};
    if (body != nullptr && body->size() >= sizeof record) std::memcpy(&record, body->data(), sizeof record);
    measures.push_back({record.keySignature, (record.meFlag >> 4) & 0xF, (record.newFlag >> 4) & 0xF});
  }
  return measures;
}

}  // namespace qxtest

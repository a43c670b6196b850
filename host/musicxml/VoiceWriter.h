// Writes back entries a command added to a layer or removed from it.
//
// A removed entry's elements go; the element that moved time on becomes a
// <forward> of the same duration, so every other voice keeps its onsets.
// Added entries are written as new <note> elements at the end of their
// part's measure, one block per cell: a <backup> to the start of the
// measure, then the entries in time order with <forward>s over the gaps.
// Each note gets its pitch (in the measure's key), duration, voice (as
// VoiceOf below says), type,
// dots and time modification (from its duration in EDU), staff, tie and
// accidental; tuplets the host keeps for the entry give it tuplet brackets,
// and its articulation records the articulations and fermata of its first
// note.
// Everything else in the file stays as it was.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/RecordWriter.h"
#include "host/musicxml/SourcePatcher.h"

namespace host::musicxml {

// A note's written type, dots and time modification for a duration in EDU;
// `found` is false when no note value of up to three dots and one of the
// usual tuplet ratios lasts that long. A preferred ratio (actual, normal),
// such as the one of a tuplet the entry starts, is tried first.
struct NoteValue {
  bool found = false;
  const char* type = "";
  int dots = 0;
  int actual = 1;  // time modification: `actual` notes in the time of `normal`
  int normal = 1;
  double exact = 0;  // its length in EDU, which a tuplet value has as a fraction
};
NoteValue NoteValueOf(std::int32_t duration, int preferredActual = 0, int preferredNormal = 0);

class VoiceWriter {
 public:
  VoiceWriter(const ImportedScore& score, const KeyPlan& keys, const std::string& name);

  // An entry of the cell that has no element of its own; `index` is its
  // place in the cell's records.
  void Added(int staffId, int measure, int layer, int index);
  // An entry read from the file that no cell holds any longer.
  void Removed(const EntryOrigin& origin);
  // Adds the edits; a line for each added and removed entry goes to
  // `changes`. Throws MusicXmlError naming the file for an entry MusicXML
  // cannot hold.
  void Write(Patcher& patcher, std::vector<EntryChange>& changes);

 private:
  struct Cell {
    int staffId, measure, layer;
    std::vector<int> indices;  // of added entries, in the cell's order
  };
  // The voice a layer of a staff is written as in a measure: the one read
  // for it there; else the one it held last, when that voice held no other
  // layer since and the part's measure does not use it (read back, it takes
  // this layer again); else a new one, the same in every measure.
  std::string VoiceOf(int staffId, int measure, int layer);
  std::string NoteElements(const Cell& cell, int index, const std::vector<std::string>& tupletMarks,
                           const std::string& lead, double divisions);
  std::string ArticulationElements(const Cell& cell, const EXENTRY& entry) const;
  void WriteBlock(Patcher& patcher, std::size_t at, const Cell& cell, double& time, const std::string& lead,
                  std::vector<EntryChange>& changes);

  const ImportedScore& score_;
  const KeyPlan& keys_;
  const std::string& name_;
  std::map<std::tuple<int, int, int>, Cell> added_;  // by (measure, staff, layer): the order written in
  std::vector<const EntryOrigin*> removed_;
  // The voices read: by (staff, layer) each measure's, in order; by (staff,
  // voice) the layer in each measure, in order; by (part, measure) the
  // voices used.
  std::map<std::pair<int, int>, std::vector<std::pair<int, std::string>>> layerVoices_;
  std::map<std::pair<int, std::string>, std::vector<std::pair<int, int>>> voiceLayers_;
  std::map<std::pair<int, int>, std::vector<std::string>> partMeasureVoices_;
  std::map<std::pair<int, int>, std::string> newVoices_;  // by (staff, layer)
  std::map<int, int> lastVoiceNumber_;                    // by part: the highest numeric voice in use
};

}  // namespace host::musicxml

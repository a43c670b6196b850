#include "host/musicxml/VoiceWriter.h"

#include "host/musicxml/ScoreMarkings.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace host::musicxml {
namespace {

struct NoteType {
  const char* name;
  std::int32_t edu;
};
// Longest first, so the plainest reading of a duration is found first.
constexpr NoteType kTypes[] = {{"breve", 8192}, {"whole", 4096}, {"half", 2048}, {"quarter", 1024},
                               {"eighth", 512}, {"16th", 256},   {"32nd", 128},  {"64th", 64},
                               {"128th", 32},   {"256th", 16}};
// Time modifications tried: actual notes in the time of normal ones.
constexpr int kRatios[][2] = {{1, 1}, {3, 2}, {5, 4}, {6, 4}, {7, 4}, {2, 3}, {9, 8}};

// A number of divisions as MusicXML writes it: a whole number where it is
// one, else a decimal. Scores may give absurd divisions: a value too large
// for a whole-number type is written as a decimal too (found by fuzzing).
std::string Divisions(double value) {
  constexpr double kLargestWhole = 1e15;
  const double rounded = std::round(value);
  if (std::fabs(rounded) < kLargestWhole && std::fabs(value - rounded) < 1e-9)
    return std::to_string(static_cast<long long>(rounded));
  char text[400];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string out(text);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

const char* AccidentalName(int alter) {
  switch (alter) {
    case -2:
      return "flat-flat";
    case -1:
      return "flat";
    case 0:
      return "natural";
    case 1:
      return "sharp";
    case 2:
      return "double-sharp";
    default:
      return nullptr;
  }
}

// An element as the file has it.
std::string SourceOf(const SourceText& source, const pugi::xml_node& element) {
  const Span span = SpanOf(source, element);
  return source.substr(span.begin, span.end - span.begin);
}

bool IsNoteEntry(const EXENTRY& entry) { return (entry.flags & quavix::entryflag::kNoteEntry) != 0; }

// Where a part's measure takes new elements: after its last element that
// is not a barline, so a closing barline stays last.
std::size_t InsertionPoint(const SourceText& source, const pugi::xml_node& measure) {
  std::size_t at = StartTagEnd(source, measure) + 1;
  for (const pugi::xml_node& child : measure.children()) {
    if (child.type() == pugi::node_element && std::string(child.name()) != "barline")
      at = SpanOf(source, child).end;
  }
  return at;
}

// How the measure lays out its children: the leading space of the first.
std::string LeadOf(const SourceText& source, const pugi::xml_node& measure) {
  for (const pugi::xml_node& child : measure.children()) {
    if (child.type() == pugi::node_element) return LeadingSpace(source, child);
  }
  return "";
}

// An entry's duration in EDU as its note value has it: a tuplet value is
// not a whole number, and the record holds it rounded.
double ExactDuration(const EXENTRY& entry) {
  const NoteValue value = NoteValueOf(entry.duration);
  return value.found ? value.exact : entry.duration;
}

}  // namespace

NoteValue NoteValueOf(std::int32_t duration, int preferredActual, int preferredNormal) {
  if (duration <= 0) return {};
  // Plain and dotted values first, then the ratio of the entry's tuplet,
  // then the other usual ones.
  std::vector<std::pair<int, int>> ratios{{1, 1}};
  if (preferredActual > 0 && preferredNormal > 0) ratios.emplace_back(preferredActual, preferredNormal);
  for (const auto& ratio : kRatios) ratios.emplace_back(ratio[0], ratio[1]);
  for (const auto& [actual, normal] : ratios) {
    for (int dots = 0; dots <= 3; ++dots) {
      for (const NoteType& type : kTypes) {
        // A dotted value adds half, then a quarter, ...; durations are
        // whole EDU, as the reader rounds them.
        const double exact = type.edu * (2.0 - 1.0 / (1 << dots)) * normal / actual;
        if (std::lround(exact) == duration) return {true, type.name, dots, actual, normal, exact};
      }
    }
  }
  return {};
}

VoiceWriter::VoiceWriter(const ImportedScore& score, const KeyPlan& keys, const std::string& name)
    : score_(score), keys_(keys), name_(name) {
  for (const auto& [cell, voice] : score.voices) {
    const auto [staffId, measure, layer] = cell;
    const int part = score.staves[static_cast<std::size_t>(staffId - 1)].part;
    layerVoices_[{staffId, layer}].emplace_back(measure, voice);
    voiceLayers_[{staffId, voice}].emplace_back(measure, layer);
    partMeasureVoices_[{part, measure}].push_back(voice);
    // New voices are numbered past every numeric voice of their part.
    char* end = nullptr;
    const long number = std::strtol(voice.c_str(), &end, 10);
    if (!voice.empty() && *end == '\0' && number > 0 && number < 100000) {
      int& last = lastVoiceNumber_[part];
      last = std::max(last, static_cast<int>(number));
    }
  }
}

void VoiceWriter::Added(int staffId, int measure, int layer, int index) {
  Cell& cell = added_.try_emplace({measure, staffId, layer}, Cell{staffId, measure, layer, {}}).first->second;
  cell.indices.push_back(index);
}

void VoiceWriter::Removed(const EntryOrigin& origin) { removed_.push_back(&origin); }

std::string VoiceWriter::VoiceOf(int staffId, int measure, int layer) {
  const StaffOrigin& staff = score_.staves[static_cast<std::size_t>(staffId - 1)];
  if (const std::string& read = score_.VoiceRead(staffId, measure, layer); !read.empty()) return read;
  // The last of a history's entries from before this measure; end() for none.
  const auto latestBefore = [measure](const auto& history) {
    const auto after = std::lower_bound(history.begin(), history.end(), measure,
                                        [](const auto& entry, int m) { return entry.first < m; });
    return after == history.begin() ? history.end() : std::prev(after);
  };
  if (const auto layers = layerVoices_.find({staffId, layer}); layers != layerVoices_.end()) {
    const auto held = latestBefore(layers->second);
    if (held != layers->second.end()) {
      const std::string& voice = held->second;
      const auto& history = voiceLayers_.at({staffId, voice});
      const auto since = latestBefore(history);
      const auto used = partMeasureVoices_.find({staff.part, measure});
      if (since != history.end() && since->second == layer &&
          (used == partMeasureVoices_.end() ||
           std::find(used->second.begin(), used->second.end(), voice) == used->second.end()))
        return voice;
    }
  }
  auto found = newVoices_.find({staffId, layer});
  if (found != newVoices_.end()) return found->second;
  const std::string voice = std::to_string(++lastVoiceNumber_[staff.part]);
  newVoices_[{staffId, layer}] = voice;
  return voice;
}

std::string VoiceWriter::NoteElements(const Cell& cell, int index,
                                      const std::vector<std::string>& tupletMarks, const std::string& lead,
                                      double divisions) {
  const Document& doc = score_.document;
  const EXENTRY& entry = doc.Entries(cell.staffId, cell.measure, cell.layer)[static_cast<std::size_t>(index)];
  const StaffOrigin& staff = score_.staves[static_cast<std::size_t>(cell.staffId - 1)];
  const Key key = keys_.MeasureKey(cell.measure);
  // The ratio of a tuplet the entry starts comes first.
  int actual = 0, normal = 0;
  for (const EXTUPLET& tuplet : doc.Tuplets(cell.staffId, cell.measure, cell.layer)) {
    if (tuplet.entryIndex == index && tuplet.incident == 0) {
      actual = static_cast<int>(tuplet.definition.words[kTupletActualWord]);
      normal = static_cast<int>(tuplet.definition.words[kTupletNormalWord]);
    }
  }
  const bool grace = entry.duration == 0;
  const NoteValue value =
      grace ? NoteValue{true, "eighth", 0, 1, 1, 0} : NoteValueOf(entry.duration, actual, normal);
  const std::string voice = VoiceOf(cell.staffId, cell.measure, cell.layer);
  const int count = IsNoteEntry(entry) ? std::clamp<int>(entry.noteCount, 0, quavix::kMaxNotesPerEntry) : 0;
  std::string out;
  for (int n = 0; n == 0 || n < count; ++n) {
    std::string note = lead + "<note>";
    if (grace) note += "<grace/>";
    if (n > 0) note += "<chord/>";
    bool tied = false;
    const char* accidental = nullptr;
    if (count == 0) {
      note += "<rest/>";
    } else {
      const EXNOTE& record = entry.notes[n];
      const WrittenPitch pitch = ToWrittenPitch({record.displacement, record.raiseLower}, key);
      if (pitch.octave < kLowestOctave || pitch.octave > kHighestOctave) {
        Fail(name_, "a note added at " + ScientificPitch(pitch) + ", outside MusicXML's octaves 0 to 9 (" +
                        Where(cell.measure, cell.staffId, cell.layer) + ")");
      }
      note += PitchElement(pitch);
      tied = (record.flags & quavix::noteflag::kTie) != 0;
      if ((record.flags & quavix::noteflag::kAccidental) != 0) accidental = AccidentalName(pitch.alter);
    }
    if (!grace) note += "<duration>" + Divisions(ExactDuration(entry) * divisions / 1024.0) + "</duration>";
    if (tied) note += "<tie type=\"start\"/>";
    note += "<voice>" + voice + "</voice>";
    if (value.found) {
      note += std::string("<type>") + value.type + "</type>";
      for (int d = 0; d < value.dots; ++d) note += "<dot/>";
    }
    if (accidental != nullptr) note += std::string("<accidental>") + accidental + "</accidental>";
    if (value.found && (value.actual != 1 || value.normal != 1)) {
      note += "<time-modification><actual-notes>" + std::to_string(value.actual) +
              "</actual-notes><normal-notes>" + std::to_string(value.normal) +
              "</normal-notes></time-modification>";
    }
    if (staff.partStaves > 1) note += "<staff>" + std::to_string(staff.number) + "</staff>";
    std::string marks;  // the entry's tuplet brackets and articulations go on its first note
    if (n == 0) {
      for (const std::string& mark : tupletMarks) marks += mark;
      marks += ArticulationElements(cell, entry);
    }
    if (tied || !marks.empty()) {
      note += "<notations>";
      if (tied) note += "<tied type=\"start\"/>";
      note += marks + "</notations>";
    }
    out += note + "</note>";
  }
  return out;
}

// The entry's articulations as the host keeps them, as the elements of
// <notations>: the kinds in <articulations>, a fermata on its own.
std::string VoiceWriter::ArticulationElements(const Cell& cell, const EXENTRY& entry) const {
  std::string articulations, fermata;
  const RecordStore& records = score_.document.Records();
  for (std::uint16_t incident = 0; incident < 0xFFFF; ++incident) {
    EDTArticulation articulation;
    if (!RecordFrom(records.Find(quavix::tag::kArticulation, EntryDetailKey(entry.entryNumber, incident)),
                    articulation))
      break;
    if (articulation.definition < 1 || articulation.definition > kArticulationKindCount) {
      Fail(name_, "the command gave an entry articulation definition " +
                      std::to_string(articulation.definition) +
                      ", which is none of the host's and cannot be written to MusicXML (" +
                      Where(cell.measure, cell.staffId, cell.layer) + ")");
    }
    const std::string kind = ArticulationKinds()[articulation.definition - 1].name;
    if (articulation.definition == kFermataDefinition) {
      fermata = "<fermata/>";
    } else if (articulations.find("<" + kind + "/>") == std::string::npos) {
      articulations += "<" + kind + "/>";
    }
  }
  return (articulations.empty() ? "" : "<articulations>" + articulations + "</articulations>") + fermata;
}

void VoiceWriter::WriteBlock(Patcher& patcher, std::size_t at, const Cell& cell, double& time,
                             const std::string& lead, std::vector<EntryChange>& changes) {
  const Document& doc = score_.document;
  const auto& entries = doc.Entries(cell.staffId, cell.measure, cell.layer);
  const StaffOrigin& staff = score_.staves[static_cast<std::size_t>(cell.staffId - 1)];
  const PartMeasure& part =
      score_.measures[static_cast<std::size_t>(cell.measure - 1)].parts[static_cast<std::size_t>(staff.part)];
  const double divisions = part.divisions;
  const std::string voice = VoiceOf(cell.staffId, cell.measure, cell.layer);
  const std::string staffElement =
      staff.partStaves > 1 ? "<staff>" + std::to_string(staff.number) + "</staff>" : std::string();

  std::vector<int> order = cell.indices;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return entries[static_cast<std::size_t>(a)].position < entries[static_cast<std::size_t>(b)].position;
  });
  // Tuplet brackets: a tuplet the host keeps for an added entry starts at it
  // and stops at the last added entry of the cell that begins within its span.
  std::map<int, std::vector<std::string>> marks;  // by entry index
  for (const EXTUPLET& tuplet : doc.Tuplets(cell.staffId, cell.measure, cell.layer)) {
    if (std::find(order.begin(), order.end(), tuplet.entryIndex) == order.end()) continue;
    const EXENTRY& first = entries[static_cast<std::size_t>(tuplet.entryIndex)];
    const std::int64_t end = std::int64_t{first.position} + tuplet.definition.words[kTupletSpanWord];
    int last = tuplet.entryIndex;
    for (int index : order) {
      const std::int32_t position = entries[static_cast<std::size_t>(index)].position;
      if (position >= first.position && position < end) last = index;
    }
    const std::string number = std::to_string(tuplet.incident + 1);
    marks[tuplet.entryIndex].push_back("<tuplet type=\"start\" number=\"" + number + "\"/>");
    marks[last].push_back("<tuplet type=\"stop\" number=\"" + number + "\"/>");
  }

  // Time is kept in EDU and written in the divisions in force at the end
  // of the measure, where the block goes.
  const auto written = [divisions](double edu) { return Divisions(edu * divisions / 1024.0); };
  std::string block;
  if (time > 0) block += lead + "<backup><duration>" + written(time) + "</duration></backup>";
  time = 0;
  for (int index : order) {
    const EXENTRY& entry = entries[static_cast<std::size_t>(index)];
    double onset = entry.position;
    // Less than one EDU apart is the same onset: tuplet values are not whole.
    if (onset > time + 0.5) {
      block += lead + "<forward><duration>" + written(onset - time) + "</duration><voice>" + voice +
               "</voice>" + staffElement + "</forward>";
    } else if (onset < time - 0.5) {
      block += lead + "<backup><duration>" + written(time - onset) + "</duration></backup>";
    } else {
      onset = time;
    }
    time = onset;
    block += NoteElements(cell, index, marks[index], lead, divisions);
    if (entry.duration > 0) time += ExactDuration(entry);

    EntryChange change{cell.measure, cell.staffId, cell.layer, entry.position, {}, {}};
    change.kind = EntryChange::Kind::kAdded;
    const Key key = keys_.MeasureKey(cell.measure);
    for (int n = 0; IsNoteEntry(entry) && n < std::clamp<int>(entry.noteCount, 0, quavix::kMaxNotesPerEntry);
         ++n)
      change.after.push_back(ToWrittenPitch({entry.notes[n].displacement, entry.notes[n].raiseLower}, key));
    changes.push_back(std::move(change));
  }
  patcher.Insert(at, block);
}

void VoiceWriter::Write(Patcher& patcher, std::vector<EntryChange>& changes) {
  const SourceText& source = patcher.Source();
  for (const EntryOrigin* origin : removed_) {
    const pugi::xml_node first = origin->first;
    const pugi::xml_node duration = first.child("duration");
    // The element that began the entry moved time on (a <chord/> with no
    // note before it too): it leaves a <forward> as long as itself.
    if (duration && !first.child("grace")) {
      std::string forward = "<forward>" + SourceOf(source, duration);
      if (const pugi::xml_node voice = first.child("voice")) forward += SourceOf(source, voice);
      if (const pugi::xml_node staff = first.child("staff")) forward += SourceOf(source, staff);
      patcher.Replace(SpanOf(source, first), forward + "</forward>");
    } else {
      patcher.Remove(first);
    }
    for (const pugi::xml_node& note : origin->notes) {
      if (note != first) patcher.Remove(note);
    }
    for (const pugi::xml_node& rest : ChordRestsOf(first)) patcher.Remove(rest);
    EntryChange change{origin->measure, origin->staffId, origin->layer, origin->position, {}, {}};
    change.kind = EntryChange::Kind::kRemoved;
    change.before = origin->pitches;
    changes.push_back(std::move(change));
  }
  // One insertion point and one run of time per part's measure.
  std::map<std::pair<int, int>, double> times;  // by (measure, part)
  for (const auto& [where, cell] : added_) {
    const StaffOrigin& staff = score_.staves[static_cast<std::size_t>(cell.staffId - 1)];
    const PartMeasure& part = score_.measures[static_cast<std::size_t>(cell.measure - 1)]
                                  .parts[static_cast<std::size_t>(staff.part)];
    auto time = times.try_emplace({cell.measure, staff.part}, part.endTime).first;
    WriteBlock(patcher, InsertionPoint(source, part.element), cell, time->second,
               LeadOf(source, part.element), changes);
  }
}

}  // namespace host::musicxml

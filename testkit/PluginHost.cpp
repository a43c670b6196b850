/*
 * Drives a plug-in module as the host would. The constructor resets the process-wide session and
 * export table, loads the module and checks its version answer. Open turns a ScoreBuilder into a
 * host document, Run gives the module a region and collects contract violations, and Notes reads
 * the document back as spelled pitches. Apart from the module, all state lives in the session
 * singleton, so the destructor resets it again. Violations are handed out once each:
 * violationsSeen_ counts those already returned by Run or Close.
 */
#include "testkit/PluginHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "host/api/ExportTable.h"
#include "host/document/DocumentBuilder.h"
#include "host/document/Session.h"
#include "host/musicxml/PitchMapping.h"
#include "host/plugin/PluginModule.h"
#include "interface/HostTypes.h"
#include "interface/MeasureRecords.h"
#if defined(QX_TESTKIT_MUSICXML)
#include "host/musicxml/MusicXmlReader.h"
#endif

namespace qx::testkit {
namespace {

using host::musicxml::ClefTable;
using host::musicxml::HostPitch;
using host::musicxml::Key;
using host::musicxml::WrittenPitch;

// The tuplet definition's words, as the host reads them.
constexpr int kTupletActualWord = 0;
constexpr int kTupletNormalWord = 1;
constexpr int kTupletSpanWord = 2;

// Names a place staff first, for error messages; NoteEntry's printing starts from the measure
// instead.
std::string Where(int staffId, int measure, int layer, std::int32_t position) {
  return "staff " + std::to_string(staffId) + ", measure " + std::to_string(measure) + ", layer " +
         std::to_string(layer) + ", position " + std::to_string(position);
}

// The document the score describes. Entries go into their cells in time
// order, whatever order they were given in.
host::Document MakeDocument(const ScoreBuilder& score) {
  // Without staves or measures there is no cell for any entry to go into.
  if (score.StaffIds().empty() || score.MeasureCount() == 0) {
    throw TestKitError("ScoreBuilder: a score needs Staves and Measures");
  }
  host::DocumentBuilder builder;
  builder.Staves(score.StaffIds()).Measures(score.MeasureCount()).MaxLayers(score.LayerCount());
  for (int layer : score.HiddenLayers()) builder.HideLayer(layer);
  for (int measure = 1; measure <= score.MeasureCount(); ++measure) {
    const ScoreBuilder::KeySignature key = score.KeyAt(measure);
    builder.Key(measure, Key{key.fifths, key.minor});
  }

  // Entries are grouped per (staff, measure, layer) cell, so the map orders cells by staff, then
  // measure, then layer. The pointers refer into score.Entries().
  std::map<std::tuple<int, int, int>, std::vector<const ScoreBuilder::Entry*>> cells;
  for (const ScoreBuilder::Entry& entry : score.Entries()) {
    // Widened to 64 bits so the sum cannot overflow: position 0x7FFFFF00 plus duration 1024 would
    // wrap negative in 32 bits and pass the check.
    if (entry.position + std::int64_t{entry.duration} > score.MeasureLength(entry.measure)) {
      throw TestKitError("ScoreBuilder: the entry at " +
                         Where(entry.staffId, entry.measure, entry.layer, entry.position) +
                         " runs past the end of its measure (" +
                         std::to_string(score.MeasureLength(entry.measure)) + " EDU)");
    }
    cells[{entry.staffId, entry.measure, entry.layer}].push_back(&entry);
  }
  ClefTable clefs;
  std::map<std::tuple<int, int, int>, std::vector<EXENTRY>> records;
  for (auto& [cell, entries] : cells) {
    // Sorts by position only, and stably, so entries sharing a position, as grace notes do, keep
    // the order they were given in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto* a, const auto* b) { return a->position < b->position; });
    const auto [staffId, measure, layer] = cell;
    const ScoreBuilder::KeySignature signature = score.KeyAt(measure);
    const Key key{signature.fifths, signature.minor};
    const Clef clef = score.ClefAt(staffId, measure);
    // The index each record stores refers into this table, which goes to the builder once all
    // entries are in.
    const auto clefIndex =
        static_cast<std::int16_t>(clefs.IndexOf({clef.sign, clef.line, clef.octaveChange}));
    for (const ScoreBuilder::Entry* entry : entries) {
      EXENTRY record;
      if (entry->pitches.empty()) {
        record = host::DocumentBuilder::RestRecord(entry->position, entry->duration);
      } else {
        std::vector<host::Pitch> notes;
        for (const std::string& text : entry->pitches) {
          // Each spelled pitch is converted against the key of its measure.
          const HostPitch pitch =
              host::musicxml::ToHostPitch(*host::musicxml::ParseScientificPitch(text), key);
          notes.push_back({static_cast<short>(pitch.displacement), static_cast<short>(pitch.raiseLower)});
        }
        record = host::DocumentBuilder::ChordRecord(entry->position, notes, entry->duration);
      }
      // Every entry of a cell carries the clef of its staff in that measure.
      record.clef = clefIndex;
      records[cell].push_back(record);
    }
  }

  std::map<std::tuple<int, int, int>, std::vector<EXTUPLET>> tuplets;
  for (const ScoreBuilder::TupletStart& tuplet : score.Tuplets()) {
    const auto cell = std::make_tuple(tuplet.staffId, tuplet.measure, tuplet.layer);
    // Indexing creates an empty list for a cell that has no entries, so a tuplet there fails the
    // search below and raises the error.
    std::vector<EXENTRY>& entries = records[cell];
    const auto start = std::find_if(entries.begin(), entries.end(),
                                    [&](const EXENTRY& entry) { return entry.position == tuplet.position; });
    if (start == entries.end()) {
      throw TestKitError("ScoreBuilder: no entry at " +
                         Where(tuplet.staffId, tuplet.measure, tuplet.layer, tuplet.position) +
                         " to start a tuplet");
    }
    start->flags |= quavix::entryflag::kTuplet;
    EXTUPLET record{};
    // The start's index in the position-sorted cell: 2 for the third entry by position.
    record.entryIndex = static_cast<std::int16_t>(start - entries.begin());
    // Counts the earlier tuplets of this cell that start on the same entry. A second tuplet at
    // index 2 gets 1, a third gets 2.
    for (const EXTUPLET& before : tuplets[cell])
      record.incident += before.entryIndex == record.entryIndex ? 1 : 0;
    record.definition.words[kTupletActualWord] = static_cast<std::uint32_t>(tuplet.actual);
    record.definition.words[kTupletNormalWord] = static_cast<std::uint32_t>(tuplet.normal);
    record.definition.words[kTupletSpanWord] = static_cast<std::uint32_t>(tuplet.span);
    tuplets[cell].push_back(record);
  }

  // Within each cell, entries go in before tuplets, since a tuplet names its start by entry index.
  // Indexing tuplets[cell] yields an empty list for a cell with no tuplets.
  for (const auto& [cell, entries] : records) {
    const auto [staffId, measure, layer] = cell;
    for (const EXENTRY& entry : entries) builder.Entry(staffId, measure, layer, entry);
    for (const EXTUPLET& tuplet : tuplets[cell]) builder.Tuplet(staffId, measure, layer, tuplet);
  }
  builder.Clefs(clefs);
  return builder.Build();
}

// The key the measure's record gives; C major when it has none.
Key KeyOfMeasure(const host::Document& document, int measure) {
  // Zeroed, so a record too short to fill it never leaves garbage behind.
  EDTMeasure record{};
  const std::string* stored =
      document.Records().Find(quavix::kMeasureTag, host::NumberedKey(static_cast<std::uint16_t>(measure)));
  // A missing or short record yields the default Key. The memcpy copies the bytes into an aligned
  // struct rather than reading the string's storage in place.
  if (stored == nullptr || stored->size() < sizeof record) return Key{};
  std::memcpy(&record, stored->data(), sizeof record);
  return host::musicxml::KeyOfValue(static_cast<std::uint16_t>(record.keySignature));
}

// Where a pitch lies, for ordering a chord from its lowest note up.
int Height(const WrittenPitch& pitch) {
  // Indexed by step minus 'A', so step must be 'A' to 'G'. B4 gives 48+11 = 59 and C#5 gives
  // 60+0+1 = 61. Cb5 also gives 59, ties with B4, and the stable sort keeps their order.
  static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G, from C
  return pitch.octave * 12 + kSemitones[pitch.step - 'A'] + pitch.alter;
}

// Reads up to the first NUL but never past size bytes, so a name that fills its fixed array
// without a terminator is still read within bounds.
std::string Text(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

PluginHost::PluginHost(const std::string& modulePath) : messages_(std::make_unique<std::ostringstream>()) {
  host::Session& session = host::Session::Current();
  // Both the session and the export table are process-wide; resetting them first keeps state left
  // by an earlier PluginHost out of this one.
  session.Reset();
  // The session keeps a raw pointer to this stream. The destructor resets the session before
  // messages_ is destroyed, so the pointer does not outlive the stream.
  session.SetMessageOutput(messages_.get());
  host::ExportTable::Instance().Reset();
  try {
    module_ = std::make_unique<host::PluginModule>(modulePath);
  } catch (const std::exception& error) {
    throw TestKitError(error.what());
  }
  // The module is offered the host's interface version and must echo it exactly; any other answer
  // refuses it. A throw here skips the destructor, so the session stays as just reset.
  const std::uint32_t answer = module_->Version(quavix::kInterfaceVersion);
  if (answer != quavix::kInterfaceVersion) {
    throw TestKitError(modulePath + ": the module answered the version handshake with " +
                       std::to_string(answer) + ", not the host's " +
                       std::to_string(quavix::kInterfaceVersion));
  }
}

PluginHost::~PluginHost() {
  // A loaded module is closed, and the violations Close returns are dropped.
  if (module_ != nullptr) Close();
  host::Session::Current().Reset();
  host::ExportTable::Instance().Reset();
}

std::string PluginHost::ModulePath(const std::string& name) {
  const std::string variable = "QX_PLUGIN_" + name;
  const char* path = std::getenv(variable.c_str());
  // An empty value counts the same as an unset one.
  if (path == nullptr || *path == '\0') {
    throw TestKitError(variable + " is not set: name the plug-in as qx_add_plugin_test was given it");
  }
  return path;
}

std::vector<MenuItem> PluginHost::Menu() {
  std::uint32_t flags = 0;
  std::vector<MenuItem> items;
  // An init answer of 0 means no menu, and enumerate is then never called.
  if (module_->Init(&flags) == 0) return items;
  // Indices 0, 1, 2 and on are asked until enumerate answers 0. Each item starts zeroed, so names
  // it leaves unfilled read as empty.
  for (std::int32_t index = 0;; ++index) {
    EMENUITEM item{};
    if (module_->Enumerate(index, &item) == 0) break;
    items.push_back({Text(item.longName, sizeof item.longName), Text(item.shortName, sizeof item.shortName),
                     Text(item.description, sizeof item.description)});
  }
  return items;
}

void PluginHost::Open(const ScoreBuilder& score) {
  host::Document document;
  try {
    document = MakeDocument(score);
  } catch (const std::logic_error& error) {  // the host document's own refusals
    throw TestKitError(std::string("ScoreBuilder: ") + error.what());
  }
  host::Session::Current().Open(std::move(document));
}

bool PluginHost::ReadsMusicXml() {
#if defined(QX_TESTKIT_MUSICXML)
  return true;
#else
  return false;
#endif
}

void PluginHost::OpenMusicXml(const std::string& path) {
#if defined(QX_TESTKIT_MUSICXML)
  host::musicxml::ImportedScore score;
  try {
    host::musicxml::ReadMusicXmlFile(path, score);
  } catch (const std::exception& error) {
    throw TestKitError(error.what());
  }
  host::Session::Current().Open(std::move(score.document));
#else
  throw TestKitError(path + ": this build of the test kit reads no MusicXML");
#endif
}

RunResult PluginHost::Run(const Region& region) {
  host::Session& session = host::Session::Current();
  const host::Document& document = session.document();
  // A 0 for lastSlot or lastMeasure is resolved against the document at run time: on a 3-staff,
  // 8-measure score, Region::Whole() becomes slots 1 to 3 and measures 1 to 8.
  EREGION record = host::MakeRegion(region.firstSlot, region.firstMeasure,
                                    region.lastSlot > 0 ? region.lastSlot : document.StaffCount(),
                                    region.lastMeasure > 0 ? region.lastMeasure : document.MeasureCount(),
                                    region.startPosition, region.endPosition);
  RunResult result;
  result.answer = module_->Invoke(&record);
  result.violations = NewViolations();
  return result;
}

std::vector<std::string> PluginHost::NewViolations() {
  host::Session& session = host::Session::Current();
  // The run is ended before violations are read, so anything EndRun itself records is included.
  session.EndRun();
  const std::vector<std::string>& all = session.Violations();
  // A test that reset the session has seen its violations itself.
  const std::size_t from = std::min(violationsSeen_, all.size());
  // With 5 already seen and a session that now holds 2, none are returned, and the next check
  // starts from 2.
  violationsSeen_ = all.size();
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

std::vector<std::string> PluginHost::Close() {
  // The module is unloaded first, so its static state is gone before the last check.
  module_.reset();
  return NewViolations();
}

void PluginHost::AnswerYes(bool yes) { host::Session::Current().SetAnswerYes(yes); }

std::vector<std::string> PluginHost::Messages() const {
  std::vector<std::string> lines;
  std::istringstream in(messages_->str());
  // One element per newline-separated line of everything written so far.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

testkit::Notes PluginHost::Notes() const {
  const host::Document& document = host::Session::Current().document();
  std::vector<NoteEntry> entries;
  // Measure-first order gives the score order that Notes promises.
  for (const host::Document::CellPlace& cell :
       document.CellsWithEntries(host::Document::CellOrder::kMeasureFirst)) {
    // Pitches are spelled from the key of their own measure.
    const Key key = KeyOfMeasure(document, cell.measure);
    for (const EXENTRY& record : document.Entries(cell.staffId, cell.measure, cell.layer)) {
      NoteEntry entry;
      entry.measure = cell.measure;
      entry.staffId = cell.staffId;
      entry.layer = cell.layer;
      entry.position = record.position;
      entry.duration = record.duration;
      entry.number = record.entryNumber;
      entry.inTuplet = (record.flags & quavix::entryflag::kTuplet) != 0;
      // Only entries flagged as note entries get pitches; any other entry keeps an empty list and
      // reads as a rest.
      if ((record.flags & quavix::entryflag::kNoteEntry) != 0) {
        std::vector<WrittenPitch> pitches;
        // The count is capped at kMaxNotesPerEntry, so a larger noteCount never reads past the
        // notes array.
        for (int i = 0; i < record.noteCount && i < quavix::kMaxNotesPerEntry; ++i)
          pitches.push_back(host::musicxml::ToWrittenPitch(
              {record.notes[i].displacement, record.notes[i].raiseLower}, key));
        // Sorts lowest first by Height; stable, so equal heights keep the record's order.
        std::stable_sort(pitches.begin(), pitches.end(),
                         [](const WrittenPitch& a, const WrittenPitch& b) { return Height(a) < Height(b); });
        for (const WrittenPitch& pitch : pitches)
          entry.pitches.push_back(host::musicxml::ScientificPitch(pitch));
      }
      entries.push_back(std::move(entry));
    }
  }
  return testkit::Notes(std::move(entries));
}

host::PluginModule& PluginHost::Module() { return *module_; }

// The session's current document, which is the one Open or OpenMusicXml installed last.
host::Document& PluginHost::Document() { return host::Session::Current().document(); }

}  // namespace qx::testkit

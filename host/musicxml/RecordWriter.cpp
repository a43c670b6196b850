/*
 * Turns a command's changes to the key, barline and part-name records back into text edits on the
 * MusicXML source, queued on a Patcher at offsets taken from StartTagEnd and SpanOf. A KeyPlan is
 * built first from every measure's record and what the reader found in the file, and it refuses
 * keys MusicXML cannot hold. WriteRecordChanges then has it write its key edits, compares each
 * measure record's barline codes and each staff's name with what was read, and edits the file
 * where they differ. Every change adds a line to the returned summary, and a change the file
 * cannot carry goes to Fail with the command's name.
 */
#include "host/musicxml/RecordWriter.h"

#include <cstddef>
#include <cstring>

#include "host/musicxml/ScorePlaces.h"
#include "host/support/Escape.h"
#include "host/support/Utf8.h"
#include "interface/MeasureRecords.h"

namespace host::musicxml {
namespace {

// The barline of a measure at its left or right end, or none.
pugi::xml_node BarlineAt(const pugi::xml_node& measure, bool left) {
  // Returns the first barline at the wanted end; one with no location attribute counts as the
  // right one.
  for (const pugi::xml_node& barline : measure.children("barline")) {
    const std::string location = barline.attribute("location").value();
    if (left ? location == "left" : location.empty() || location == "right") return barline;
  }
  return {};
}

// An existing barline has its bar-style text set, or gets a bar-style added first. With no
// barline, one is made only for a code other than 0. Code 0 on an existing barline still sets its
// style to BarStyle(0).
void WriteBarline(Patcher& patcher, const pugi::xml_node& measure, bool left, int code) {
  const SourceText& source = patcher.Source();
  const std::string style = std::string("<bar-style>") + BarStyle(code) + "</bar-style>";
  if (const pugi::xml_node barline = BarlineAt(measure, left)) {
    if (const pugi::xml_node barStyle = barline.child("bar-style")) {
      patcher.SetText(barStyle, BarStyle(code));
      return;
    }
    // The style comes first in a barline.
    const std::size_t close = StartTagEnd(source, barline);
    // A start tag ending in "/>" has both characters replaced, so the empty barline gets content
    // and a closing tag.
    if (source[close - 1] == '/') {
      patcher.Replace({close - 1, close + 1}, ">" + style + "</barline>");
    } else {
      patcher.Insert(close + 1, style);
    }
    return;
  }
  if (code == 0) return;  // a regular barline needs no element
  const std::string element =
      std::string("<barline location=\"") + (left ? "left" : "right") + "\">" + style + "</barline>";
  const Span span = SpanOf(source, measure);
  if (left) {
    patcher.Insert(StartTagEnd(source, measure) + 1, element);
  } else {
    // The right barline goes just before the measure's closing tag, found by searching back from
    // the end of its span.
    patcher.Insert(source.rfind("</measure", span.end), element);
  }
}

// The full name a staff's records give it: staff, text block, raw text.
std::string NameOf(const RecordStore& store, int staff) {
  // Follows the staff record, then its full name block, then that block's raw text; any missing or
  // unreadable record in the chain gives an empty name, and the text stops at its first NUL.
  EDTStaff record;
  EDTTextBlock2004 block;
  if (!RecordFrom(store.Find(kStaffTag, NumberedKey(static_cast<std::uint16_t>(staff))), record) ||
      !RecordFrom(store.Find(kTextBlockTag, NumberedKey(record.fullNameBlock)), block))
    return {};
  const std::string* text =
      store.Find(kRawTextTag, NumberedKey(static_cast<std::uint16_t>(block.rawTextNumber)));
  if (text == nullptr) return {};
  return text->substr(0, text->find('\0'));
}

bool SameKey(const Key& a, const Key& b) { return a.fifths == b.fifths && a.minor == b.minor; }

std::string KeyName(const Key& key) {
  // For example, fifths -3 with minor gives "3 flats minor", and fifths 0 gives "0 sharps major".
  return std::to_string(key.fifths < 0 ? -key.fifths : key.fifths) + (key.fifths < 0 ? " flats" : " sharps") +
         (key.minor ? " minor" : " major");
}

// A <key> element for the key.
std::string KeyElement(const Key& key) {
  return "<key><fifths>" + std::to_string(key.fifths) + "</fifths>" +
         (key.minor ? "<mode>minor</mode>" : "") + "</key>";
}

// Gives an existing <key> another number of fifths and the mode.
void PatchKey(Patcher& patcher, const pugi::xml_node& key, int fifths, bool minor) {
  patcher.SetText(key.child("fifths"), std::to_string(fifths));
  const std::string mode = key.child_value("mode");
  // A mode of aeolian counts as minor too; any other mode, or none, counts as major, so a dorian
  // key that stays major only gets new fifths.
  const bool wasMinor = mode == "minor" || mode == "aeolian";
  if (wasMinor == minor) return;
  if (const pugi::xml_node element = key.child("mode")) {
    patcher.SetText(element, minor ? "minor" : "major");
  } else {
    // Reached only when the key has no mode and now becomes minor, so the inserted mode is always
    // minor; it goes right after the fifths element.
    patcher.Insert(SpanOf(patcher.Source(), key.child("fifths")).end, "<mode>minor</mode>");
  }
}

// Puts a key element at the start of a part's measure: into its leading
// attributes, where a key belongs (after footnote, level and divisions),
// or in attributes of its own.
void InsertKey(Patcher& patcher, const PartMeasure& part, const Key& key) {
  const SourceText& source = patcher.Source();
  const pugi::xml_node attributes = part.leadingAttributes;
  if (!attributes) {
    const std::size_t afterStartTag = StartTagEnd(source, part.element) + 1;
    patcher.Insert(afterStartTag, "<attributes>" + KeyElement(key) + "</attributes>");
    return;
  }
  pugi::xml_node before;
  // Keeps the last of these names that is present, taken in this order rather than the file's, and
  // the key goes after it.
  for (const char* name : {"footnote", "level", "divisions"}) {
    if (const pugi::xml_node element = attributes.child(name)) before = element;
  }
  if (before) {
    patcher.Insert(SpanOf(source, before).end, KeyElement(key));
    return;
  }
  // With none of them, the key goes first in the attributes, and an empty "<attributes/>" is
  // opened up the same way as an empty barline.
  const std::size_t close = StartTagEnd(source, attributes);
  if (source[close - 1] == '/') {
    // Built step by step: the release compiler warns falsely about `">" + ...`.
    std::string text = ">";
    text += KeyElement(key);
    text += "</attributes>";
    patcher.Replace({close - 1, close + 1}, text);
  } else {
    patcher.Insert(close + 1, KeyElement(key));
  }
}

}  // namespace

// Builds one cell per measure and part, and the record key moves every part's start key by the
// same number of fifths. Example: a measure read in 0 fifths whose record now says 2 moves a part
// that began in -2 to 0. The part keeps its own mode only if the record key did not change at all.
KeyPlan::KeyPlan(const ImportedScore& score, const std::string& name) : score_(score) {
  const RecordStore& store = score.document.Records();
  for (std::size_t m = 0; m < score.measures.size(); ++m) {
    const MeasureOrigin& origin = score.measures[m];
    EDTMeasure record;
    if (!RecordFrom(store.Find(quavix::kMeasureTag, NumberedKey(static_cast<std::uint16_t>(m + 1))),
                    record)) {
      Fail(name, "the command removed the record of measure " + std::to_string(m + 1) +
                     ", which cannot be written to MusicXML");
    }
    // Read as an unsigned 16-bit value; 512 and above are refused, and below that KeyOfValue
    // decides the key.
    const int value = static_cast<std::uint16_t>(record.keySignature);
    if (value >= 512) {
      Fail(name, "the command gave measure " + std::to_string(m + 1) + " a non-standard key (" +
                     std::to_string(value) + "), which MusicXML cannot hold");
    }
    const Key wanted = KeyOfValue(static_cast<std::uint16_t>(value));
    changed_.push_back(!SameKey(wanted, origin.key));
    recordKeys_.push_back(wanted);
    const int shift = wanted.fifths - origin.key.fifths;
    std::vector<Cell> row;
    for (std::size_t p = 0; p < origin.parts.size(); ++p) {
      const PartMeasure& part = origin.parts[p];
      Cell cell;
      cell.key = {part.startKey.fifths + shift,
                  SameKey(wanted, origin.key) ? part.startKey.minor : wanted.minor};
      if (cell.key.fifths < -128 || cell.key.fifths > 127) {
        Fail(name,
             "the key of measure " + std::to_string(m + 1) + " moves a part beyond 128 flats or 127 sharps");
      }
      // What the file gives the part here unless a key is written: its own
      // key element, the key a change inside the measure before left, or
      // the key the measure before began with.
      const bool ownKey = part.leadingAttributes && part.leadingAttributes.child("key");
      // The cells of earlier measures are complete here, since each row is pushed after its parts.
      // Example: measure 3 changed from 0 to 2 fifths and measure 4 still says 0. Measure 4 has no
      // key of its own, so it would inherit 2 from cell [2]; that differs from 0, so a key of 0
      // gets written.
      const bool fromBefore = m > 0 && !ownKey && !score.measures[m - 1].parts[p].laterKeyChange;
      const Key given = fromBefore ? cells_[m - 1][p].key : part.startKey;
      cell.write = !SameKey(given, cell.key);
      row.push_back(cell);
    }
    cells_.push_back(std::move(row));
  }
}

Key KeyPlan::MeasureKey(int measure) const {
  // Out of range gives a default Key, whereas EntryKey falls back to the entry's origin key.
  if (measure < 1 || measure > static_cast<int>(recordKeys_.size())) return {};
  return recordKeys_[static_cast<std::size_t>(measure - 1)];
}

Key KeyPlan::EntryKey(const EntryOrigin& origin, int measure) const {
  if (measure < 1 || measure > static_cast<int>(recordKeys_.size())) return origin.key;
  return recordKeys_[static_cast<std::size_t>(measure - 1)];
}

void KeyPlan::Write(Patcher& patcher, std::vector<std::string>& changes) const {
  for (std::size_t m = 0; m < cells_.size(); ++m) {
    const MeasureOrigin& origin = score_.measures[m];
    for (std::size_t p = 0; p < cells_[m].size(); ++p) {
      const Cell& cell = cells_[m][p];
      if (!cell.write) continue;
      const PartMeasure& part = origin.parts[p];
      // A part without a key in its leading attributes gets a new key element, whether or not it
      // has attributes.
      if (!(part.leadingAttributes && part.leadingAttributes.child("key"))) {
        InsertKey(patcher, part, cell.key);
        continue;
      }
      // Every key of the leading attributes (one per staff, where they
      // differ) moves by the part's shift.
      const int shift = cell.key.fifths - part.startKey.fifths;
      for (const pugi::xml_node& key : part.leadingAttributes.children("key")) {
        PatchKey(patcher, key, key.child("fifths").text().as_int(0) + shift, cell.key.minor);
      }
    }
    // Only measures whose record key changed get a summary line, not those where the old key is
    // merely restored. The new key shown is the first part's, or the read key when the measure has
    // no parts.
    if (changed_[m]) {
      changes.push_back("measure " + MeasureLabel(score_, static_cast<int>(m) + 1) + ": key " +
                        KeyName(origin.key) + " -> " +
                        KeyName(cells_[m].empty() ? origin.key : cells_[m][0].key));
    }
  }
}

std::vector<std::string> WriteRecordChanges(const ImportedScore& score, const KeyPlan& keys, Patcher& patcher,
                                            const std::string& name) {
  std::vector<std::string> changes;
  // Keys are written first, then barlines, then names, all onto the same patcher.
  keys.Write(patcher, changes);
  const RecordStore& store = score.document.Records();
  for (std::size_t m = 0; m < score.measures.size(); ++m) {
    const MeasureOrigin& origin = score.measures[m];
    const std::string where = "measure " + MeasureLabel(score, static_cast<int>(m) + 1);
    EDTMeasure record;
    if (!RecordFrom(store.Find(quavix::kMeasureTag, NumberedKey(static_cast<std::uint16_t>(m + 1))), record))
      continue;  // the key plan refused it already
    // The right end (meFlag) is handled before the left (newFlag). A code equal to what was read
    // is left alone, and codes above 6 are refused.
    for (const bool left : {false, true}) {
      const int code = ((left ? record.newFlag : record.meFlag) & quavix::measureflag::kBarlineMask) >>
                       quavix::measureflag::kBarlineShift;
      const int before = left ? origin.leftBarline : origin.rightBarline;
      if (code == before) continue;
      if (code > 6)
        Fail(name, "the command set an unknown barline code " + std::to_string(code) + " (" + where + ")");
      // A barline change is written into every part's copy of the measure.
      for (const PartMeasure& part : origin.parts) WriteBarline(patcher, part.element, left, code);
      changes.push_back(where + ": " + (left ? "left" : "right") + " barline " + BarStyle(before) + " -> " +
                        BarStyle(code));
    }
  }
  // A part's name is that of its staves, which share it.
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const StaffOrigin& staff = score.staves[s];
    const std::string now = NameOf(store, static_cast<int>(s) + 1);
    // Only the first staff of a part is compared with the part name. Each later staff of the same
    // part must have the name of the staff before it, so all staves of a part must agree.
    if (s > 0 && score.staves[s - 1].part == staff.part) {
      if (now != NameOf(store, static_cast<int>(s))) {
        Fail(name, "the command gave the staves of one part different names (staff " + std::to_string(s + 1) +
                       "), which MusicXML cannot hold");
      }
      continue;
    }
    if (now == staff.partName) continue;
    // A changed name needs an existing part-name element and must be valid XML text; it is escaped
    // before it replaces the element's text.
    if (!staff.partNameElement) Fail(name, "the command named a part that has no <part-name> element");
    if (!support::IsXmlText(now))
      Fail(name, "the command gave staff " + std::to_string(s + 1) + " a name that is not UTF-8 text");
    patcher.SetText(staff.partNameElement, support::EscapeXmlText(now));
    changes.push_back("staff " + std::to_string(s + 1) + ": name \"" + staff.partName + "\" -> \"" + now +
                      "\"");
  }
  return changes;
}

}  // namespace host::musicxml

#include "host/musicxml/MusicXmlReader.h"

#include "host/musicxml/MxlArchive.h"
#include "host/musicxml/PitchElements.h"
#include "host/musicxml/PreferenceRecords.h"
#include "host/musicxml/ScoreNumbers.h"
#include "host/musicxml/VoiceLayers.h"
#include "host/support/Utf8.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "host/support/FileError.h"
#include "host/support/InputFile.h"

namespace host::musicxml {
namespace {

// Far beyond any written alteration, and well inside the host's 16 bits.
constexpr int kMaxAlteration = 12;

// The longest measure, onset and duration the host's 32-bit positions hold.
constexpr double kLongestEdu = INT32_MAX;
// Staff settings records a part may make over its staves: far beyond any
// score's transpositions, and well inside memory.
constexpr std::size_t kMaxStaffSettings = std::size_t{1} << 20;

// The children of a <note> this reader looks at, found in one pass: a
// large score has hundreds of thousands of notes.
struct NoteParts {
  explicit NoteParts(const pugi::xml_node& note) : element(note) {
    for (pugi::xml_node child = note.first_child(); child; child = child.next_sibling()) {
      const char* name = child.name();  // "" for text
      switch (name[0]) {
        case 'a':
          Take(child, name, "accidental", accidental);
          break;
        case 'c':
          Take(child, name, "chord", chord);
          break;
        case 'd':
          Take(child, name, "duration", duration);
          break;
        case 'g':
          Take(child, name, "grace", grace);
          break;
        case 'n':
          Take(child, name, "notations", notations);
          break;
        case 'p':
          sounds += Take(child, name, "pitch", pitch) ? 1 : 0;
          break;
        case 'r':
          sounds += Take(child, name, "rest", rest) ? 1 : 0;
          break;
        case 's':
          Take(child, name, "staff", staff);
          break;
        case 'u':
          sounds += Take(child, name, "unpitched", unpitched) ? 1 : 0;
          break;
        case 'v':
          Take(child, name, "voice", voice);
          break;
        case 't':
          if (std::strcmp(name, "tie") == 0 && std::strcmp(child.attribute("type").value(), "start") == 0)
            tieStart = true;
          break;
        default:
          break;
      }
    }
  }

  pugi::xml_node element, accidental, chord, duration, grace, notations, pitch, rest, staff, unpitched, voice;
  bool tieStart = false;
  int sounds = 0;  // how many of <pitch>, <unpitched> and <rest> it has: one, in MusicXML

 private:
  // The first child of the name counts, as for pugixml's child(). Returns
  // whether the child has the name.
  static bool Take(const pugi::xml_node& child, const char* name, const char* wanted, pugi::xml_node& slot) {
    if (std::strcmp(name, wanted) != 0) return false;
    if (!slot) slot = child;
    return true;
  }
};

// One entry being read, before it goes into its cell.
struct PendingEntry {
  int staffId = 0;
  int staff = 0;      // in its part, from 1
  std::string voice;  // as written; "1" when none is
  int layer = 0;      // given once the measure is read
  EXENTRY record{};
  EntryOrigin origin;
  std::vector<EDTTuplet2005> tuplets;  // the tuplets it starts, in order
  EntryArticulations articulations;
};

// The character data of an element, all of it.
void AppendText(const pugi::xml_node& element, std::string& text) {
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
}

// A position in the measure, in EDU: never before its start.
std::int32_t PositionAt(double edu) {
  if (!(edu > 0)) return 0;
  return edu >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(std::lround(edu));
}

class PartReader {
 public:
  PartReader(const std::string& name, const pugi::xml_node& part, int firstSlot, int staves,
             ClefTable& clefTable, MarkingCollector& markings)
      : name_(name),
        part_(part),
        firstSlot_(firstSlot),
        staves_(staves),
        clefs_(static_cast<std::size_t>(staves), 0),
        clefTable_(clefTable),
        markings_(markings) {
    // Notes before the part's first <divisions> count in the divisions it
    // declares there.
    for (const pugi::xml_node& measure : part.children("measure")) {
      const pugi::xml_node divisions = measure.child("attributes").child("divisions");
      double value = 0;
      if (divisions && DecimalIn(divisions, value) == NumberText::kNumber && value > 0 &&
          std::isfinite(value)) {
        divisions_ = value;
        break;
      }
      if (divisions) break;  // refused where it is read
    }
  }

  // What the measure just read gives its measure record: the key on the
  // first staff when it began, and its barlines.
  const MeasureOrigin& Measure() const { return measure_; }
  const PartMeasure& Part() const { return partMeasure_; }
  // The voice each layer of a staff (from 1) holds in the measure just
  // read, by staff; layers without entries hold none.
  const std::map<int, std::vector<std::string>>& LayerVoices() const { return layerVoices_; }
  // The part's first transposition, octave changes included.
  int Diatonic() const { return diatonic_; }
  int Chromatic() const { return chromatic_; }
  // The settings of a staff of the part (from 0), from measure 1 on.
  const std::vector<StaffSetting>& Settings(int staff) const {
    const auto own = ownSettings_.find(staff + 1);
    return own != ownSettings_.end() ? own->second : partSettings_;
  }
  // The settings of all the part's staves together.
  std::size_t SettingCount() const { return settingCount_; }
  // Directions on staves the part lacks, kept without a record: a line
  // each for the user, by staff number.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> lines;
    for (const auto& [staff, missing] : missingStaves_) {
      lines.push_back(name_ + ": " + std::to_string(missing.count) +
                      (missing.count == 1 ? " direction" : " directions") + " on staff " +
                      std::to_string(staff) + " of part " + part_.attribute("id").value() + ", which has " +
                      std::to_string(staves_) + (staves_ == 1 ? " staff" : " staves") +
                      ", kept as written without a record (" +
                      (missing.count == 1 ? "in measure " : "first in measure ") +
                      std::to_string(missing.firstMeasure) + ")");
    }
    return lines;
  }

  // The measure's entries, in document order. Their pitches count from
  // `recordKey`, the key of the measure's record, which the first part sets:
  // none for the first part, whose key when the measure begins is taken.
  std::vector<PendingEntry> ReadMeasure(const pugi::xml_node& measure, int number, const Key* recordKey) {
    recordKey_ = recordKey != nullptr ? recordKey : &measure_.key;
    measureNumber_ = number;
    layerVoices_.clear();
    measure_ = MeasureOrigin{};
    measure_.number = std::string(Trimmed(measure.attribute("number").value()));
    measure_.implicit = std::strcmp(measure.attribute("implicit").value(), "yes") == 0;
    partMeasure_ = PartMeasure{};
    partMeasure_.element = measure;
    begun_ = false;
    std::vector<PendingEntry> entries;
    openTuplets_.clear();  // a tuplet is kept only when it ends in the measure it starts in
    double time = 0;       // EDU from the start of the measure
    int previous = -1;     // the entry of the last note that was not a chord note
    for (pugi::xml_node child = measure.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;  // the layout's whitespace, comments
      const std::string_view element = child.name();
      if (!begun_ && (element == "note" || element == "backup" || element == "forward")) {
        measure_.key = firstStaffKey_;
        measure_.time = time_;
        partMeasure_.startKey = firstStaffKey_;
        begun_ = true;
      }
      if (element == "barline") {
        ReadBarline(child);
      } else if (element == "attributes") {
        if (!begun_ && (!partMeasure_.leadingAttributes || child.child("key")))
          partMeasure_.leadingAttributes = child;
        ReadAttributes(child, time);
      } else if (element == "direction") {
        ReadDirection(child, time);
      } else if (element == "sound") {
        ReadSound(child, firstSlot_, PositionAt(time));
      } else if (element == "print") {
        if (std::strcmp(child.attribute("new-page").value(), "yes") == 0) partMeasure_.newPage = true;
        if (std::strcmp(child.attribute("new-system").value(), "yes") == 0) partMeasure_.newSystem = true;
      } else if (element == "backup") {
        time -= DurationOf(child.child("duration"));
        if (time < 0) time = 0;
      } else if (element == "forward") {
        time = Later(time, DurationOf(child.child("duration")));
      } else if (element == "note") {
        const NoteParts note(child);
        // The writer rewrites a note's one pitch or rest; two would read
        // back as something else.
        if (note.sounds != 1) {
          Fail(name_, std::string(note.sounds == 0 ? "a note with neither pitch, unpitched nor rest"
                                                   : "a note with more than one pitch, unpitched or rest") +
                          " (" + Where(StaffOf(note)) + ")");
        }
        if (note.chord && previous >= 0) {
          PendingEntry& entry = entries[static_cast<std::size_t>(previous)];
          // A rest in a chord is no element of the entry's.
          if (!note.rest) ReadArticulations(entry, note);
          AddNote(entry, note);
          if (note.notations) ReadTuplets(entries, previous, note);
          continue;
        }
        entries.push_back(StartEntry(note, time));
        previous = static_cast<int>(entries.size()) - 1;
        if (note.notations) ReadTuplets(entries, previous, note);
        if (!note.grace) time = Later(time, DurationOf(note.duration));
      }
      measure_.filled = std::max(measure_.filled, time);
    }
    if (!begun_) {
      measure_.key = partMeasure_.startKey = firstStaffKey_;
      measure_.time = time_;
    }
    partMeasure_.divisions = divisions_;
    partMeasure_.endTime = time;
    AssignLayers(entries);
    return entries;
  }

 private:
  double Edu(double divisions) const { return divisions * kEduPerQuarter / divisions_; }

  // A whole number in an element's text; `fallback` for none. One past 32
  // bits is held at the nearest 32-bit value, which the range checks that
  // follow refuse with their own words.
  int Whole(const pugi::xml_node& element, int fallback) const {
    long long value = 0;
    switch (WholeNumberIn(element, value)) {
      case NumberText::kNone:
        return fallback;
      case NumberText::kMalformed:
        Fail(name_, "<" + std::string(element.name()) + "> " + QuotedText(element) +
                        " is not a whole number (" + Where() + ")");
      case NumberText::kNumber:
        break;
    }
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
  }
  int ChildWhole(const pugi::xml_node& node, const char* child, int fallback) const {
    return Whole(node.child(child), fallback);
  }

  // A decimal in an element's text; `fallback` for none.
  double Decimal(const pugi::xml_node& element, double fallback) const {
    double value = 0;
    switch (DecimalIn(element, value)) {
      case NumberText::kNone:
        return fallback;
      case NumberText::kMalformed:
        Fail(name_, "<" + std::string(element.name()) + "> " + QuotedText(element) + " is not a number (" +
                        Where() + ")");
      case NumberText::kNumber:
        break;
    }
    return value;
  }
  double ChildDecimal(const pugi::xml_node& node, const char* child, double fallback) const {
    return Decimal(node.child(child), fallback);
  }

  // A <duration> in EDU: 0 for none; refused when negative or longer than
  // the host holds. Tuplet values are not whole: onsets add them up as they
  // are, and entries hold them rounded.
  double DurationOf(const pugi::xml_node& duration) const {
    const double divisions = Decimal(duration, 0);
    if (divisions < 0) Fail(name_, "a negative <duration> " + QuotedText(duration) + " (" + Where() + ")");
    const double edu = Edu(divisions);
    if (!(edu <= kLongestEdu)) {
      Fail(name_, "a <duration> of " + QuotedText(duration) +
                      " divisions, longer than the host's 2147483647 EDU (" + Where() + ")");
    }
    return edu;
  }

  // The onset `edu` after `time`; refused past the longest measure the host
  // holds.
  double Later(double time, double edu) const {
    const double later = time + edu;
    if (later > kLongestEdu) Fail(name_, "a measure longer than the host's 2147483647 EDU (" + Where() + ")");
    return later;
  }

  // Each staff's voices take their layers for the measure.
  void AssignLayers(std::vector<PendingEntry>& entries) {
    std::map<int, std::vector<std::string>> voices;  // by staff: in the order they first appear
    for (const PendingEntry& entry : entries) {
      std::vector<std::string>& staff = voices[entry.staff];
      if (std::find(staff.begin(), staff.end(), entry.voice) == staff.end()) staff.push_back(entry.voice);
    }
    std::map<int, std::vector<int>> layers;  // by staff: of each voice, in that order
    for (const auto& [staff, names] : voices) {
      auto& assigner = voiceLayers_.try_emplace(staff, kDefaultMaxLayers).first->second;
      std::vector<int> assigned = assigner.Assign(names, measureNumber_);
      if (assigned.empty()) {
        std::string list;
        for (std::size_t v = 0; v < names.size(); ++v)
          list += (v == 0 ? "" : v + 1 == names.size() ? " and " : ", ") + names[v];
        Fail(name_,
             "more than four voices on one staff in one measure: voices " + list + " (" + Where(staff) + ")");
      }
      std::vector<std::string>& held = layerVoices_[staff];
      held.assign(static_cast<std::size_t>(kDefaultMaxLayers), std::string());
      for (std::size_t v = 0; v < names.size(); ++v) held[static_cast<std::size_t>(assigned[v])] = names[v];
      layers[staff] = std::move(assigned);
    }
    for (PendingEntry& entry : entries) {
      const std::vector<std::string>& names = voices[entry.staff];
      const auto v =
          static_cast<std::size_t>(std::find(names.begin(), names.end(), entry.voice) - names.begin());
      entry.layer = entry.origin.layer = layers[entry.staff][v];
    }
  }

  // The part and measure, and the staff when there is one.
  // The measure as printed, with its index where that differs.
  std::string Where(int staff = 0) const {
    const std::string index = std::to_string(measureNumber_);
    const std::string& number = measure_.number;
    std::string where = "part " + std::string(part_.attribute("id").value()) + ", measure " +
                        (number.empty() || number == index ? index : number + " (index " + index + ")");
    return staff > 0 ? where + ", staff " + std::to_string(staff) : where;
  }

  // A tuplet starts at the entry of its start note and is kept once its
  // stop note is read in the same measure and voice.
  void ReadTuplets(std::vector<PendingEntry>& entries, int index, const NoteParts& note) {
    const PendingEntry& entry = entries[static_cast<std::size_t>(index)];
    for (const pugi::xml_node& notations : note.element.children("notations")) {
      for (const pugi::xml_node& tuplet : notations.children("tuplet")) {
        const std::string type = tuplet.attribute("type").value();
        const int number = tuplet.attribute("number").as_int(1);
        const auto open = openTuplets_.find(number);
        if (type == "start") {
          const pugi::xml_node modification = note.element.child("time-modification");
          OpenTuplet started{index, ChildWhole(modification, "actual-notes", 3),
                             ChildWhole(modification, "normal-notes", 2)};
          // A chord's notes each may say so: the entry starts it once.
          if (open == openTuplets_.end() || open->second.entry != index) openTuplets_[number] = started;
        } else if (type == "stop" && open != openTuplets_.end()) {
          PendingEntry& first = entries[static_cast<std::size_t>(open->second.entry)];
          if (first.staffId == entry.staffId && first.voice == entry.voice && open->second.actual > 0 &&
              open->second.normal > 0) {
            EDTTuplet2005 definition{};
            definition.words[kTupletActualWord] = static_cast<std::uint32_t>(open->second.actual);
            definition.words[kTupletNormalWord] = static_cast<std::uint32_t>(open->second.normal);
            const std::int64_t span =
                std::int64_t{entry.record.position} + entry.record.duration - first.record.position;
            definition.words[kTupletSpanWord] = static_cast<std::uint32_t>(span > 0 ? span : 0);
            first.tuplets.push_back(definition);
            first.record.flags |= quavix::entryflag::kTuplet;
          }
          openTuplets_.erase(open);
        }
      }
    }
  }

  void ReadBarline(const pugi::xml_node& barline) {
    const int code = BarlineCode(barline.child_value("bar-style"));
    const std::string location = barline.attribute("location").value();
    if (location == "left") {
      measure_.leftBarline = code;
    } else if (location.empty() || location == "right") {
      measure_.rightBarline = code;
    }
  }

  void ReadClef(const pugi::xml_node& element) {
    Clef clef;
    const std::string sign = element.child_value("sign");
    clef.sign = sign == "G" || sign == "F" || sign == "C" ? sign[0]
                : sign == "TAB"                           ? 'T'
                : sign == "none"                          ? 'N'
                                                          : 'P';
    const int defaultLine = clef.sign == 'F'                       ? 4
                            : clef.sign == 'C' || clef.sign == 'P' ? 3
                            : clef.sign == 'T'                     ? 5
                                                                   : 2;
    clef.line = ChildWhole(element, "line", defaultLine);
    if (clef.line < 1 || clef.line > 5) clef.line = defaultLine;  // lines of a five-line staff
    clef.octaveChange = ChildWhole(element, "clef-octave-change", 0);
    if (clef.octaveChange < -2 || clef.octaveChange > 2)
      Fail(name_, "a clef more than two octaves off (" + Where() + ")");
    const int staff = element.attribute("number").as_int(1);
    if (staff < 1 || staff > static_cast<int>(clefs_.size())) return;  // a staff the part does not have
    clefs_[static_cast<std::size_t>(staff - 1)] = clefTable_.IndexOf(clef);
  }

  void ReadAttributes(const pugi::xml_node& attributes, double time) {
    for (const pugi::xml_node& clef : attributes.children("clef")) ReadClef(clef);
    for (const pugi::xml_node& transpose : attributes.children("transpose")) {
      // Wide enough that no score's numbers overflow on the way to the
      // range check.
      const std::int64_t octaves = ChildWhole(transpose, "octave-change", 0);
      const std::int64_t diatonic64 = ChildWhole(transpose, "diatonic", 0) + 7 * octaves;
      const double chromaticSteps =
          ChildDecimal(transpose, "chromatic", 0) + 12.0 * static_cast<double>(octaves);
      if (diatonic64 < -128 || diatonic64 > 127 || !(chromaticSteps >= -200.5 && chromaticSteps <= 200.5))
        Fail(name_, "a transposition beyond the host's (" + Where() + ")");
      const int diatonic = static_cast<int>(diatonic64);
      const int chromatic = static_cast<int>(std::lround(chromaticSteps));
      if (chromatic < -200 || chromatic > 200)
        Fail(name_, "a transposition beyond the host's (" + Where() + ")");
      if (!transposed_) {
        diatonic_ = diatonic;
        chromatic_ = chromatic;
        transposed_ = true;
      }
      Transpose(transpose.attribute("number").as_int(0), TranspositionWord(diatonic, chromatic),
                PositionAt(time));
    }
    if (pugi::xml_node divisions = attributes.child("divisions")) {
      const double value = Decimal(divisions, 0);
      if (!(value > 0) || !std::isfinite(value)) Fail(name_, "divisions must be positive (" + Where() + ")");
      divisions_ = value;
    }
    if (const pugi::xml_node signature = attributes.child("time")) ReadTime(signature);
    for (const pugi::xml_node& key : attributes.children("key")) {
      if (!key.child("fifths"))
        Fail(name_, "non-traditional key signatures are not supported (" + Where() + ")");
      Key value;
      value.fifths = ChildWhole(key, "fifths", 0);
      // The host keeps a key's accidentals in a signed byte.
      if (value.fifths < -128 || value.fifths > 127)
        Fail(name_, "a key of more than 128 flats or 127 sharps (" + Where() + ")");
      if (begun_) partMeasure_.laterKeyChange = true;
      const std::string mode = key.child_value("mode");
      value.minor = mode == "minor" || mode == "aeolian";
      // Only the first staff's key counts: it is the measure's.
      const int staff = key.attribute("number").as_int(0);
      if (staff == 0 || staff == 1) firstStaffKey_ = value;
    }
  }

  // The time signature beats are counted in. One that gives no beats
  // (senza misura) or beats that are not numbers leaves the one in force:
  // nothing the host keeps depends on it.
  void ReadTime(const pugi::xml_node& element) {
    TimeSignature read;
    read.text.clear();
    read.measureEdu = 0;
    const auto whole = [](std::string_view text, std::int64_t& value) {
      value = 0;
      if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
      value = std::stoll(std::string(text));
      return value > 0;
    };
    // <beats> and <beat-type> come in pairs; beats may be a sum ("3+2").
    for (pugi::xml_node beats = element.child("beats"); beats; beats = beats.next_sibling("beats")) {
      const pugi::xml_node type = beats.next_sibling("beat-type");
      std::int64_t beatType = 0, count = 0;
      if (!type || !whole(Trimmed(type.child_value()), beatType) || beatType > 1024) return;
      const std::string sum(Trimmed(beats.child_value()));
      for (std::size_t at = 0; at <= sum.size();) {
        const std::size_t plus = std::min(sum.find('+', at), sum.size());
        std::int64_t term = 0;
        if (!whole(Trimmed(std::string_view(sum).substr(at, plus - at)), term)) return;
        count += term;
        at = plus + 1;
      }
      read.beatEdu = 4 * kEduPerQuarter / beatType;
      read.measureEdu += count * 4 * kEduPerQuarter / beatType;
      read.text += (read.text.empty() ? "" : "+") + sum + "/" + std::to_string(beatType);
    }
    if (read.measureEdu > 0) time_ = read;
  }

  // A <transpose> for one staff (from 1), or for every staff of the part
  // (0). The staves share the part's settings until one has a change of
  // its own, so that the work follows the changes, not changes x staves.
  void Transpose(int staff, std::uint16_t word, std::int32_t position) {
    if (staff < 0 || staff > staves_) return;  // a staff the part does not have
    if (staff == 0) {
      if (SetTransposition(partSettings_, word, position))
        settingCount_ += static_cast<std::size_t>(staves_) - ownSettings_.size();
      for (auto& [number, settings] : ownSettings_)
        settingCount_ += SetTransposition(settings, word, position);
      settingWork_ += 1 + ownSettings_.size();
    } else {
      const auto [own, added] = ownSettings_.try_emplace(staff, partSettings_);
      settingWork_ += added ? partSettings_.size() : 1;
      settingCount_ += SetTransposition(own->second, word, position);
    }
    if (settingWork_ > kMaxStaffSettings || settingCount_ > kMaxStaffSettings)
      Fail(name_, "more transposition changes over the part's staves than the host holds (" + Where() + ")");
  }

  // A staff's transposition word changes from this point on. True when
  // that makes a setting more.
  bool SetTransposition(std::vector<StaffSetting>& settings, std::uint16_t word,
                        std::int32_t position) const {
    StaffSetting& last = settings.back();
    if (last.measure == measureNumber_ && last.position == position) {
      last.transposition = word;
    } else if (last.transposition != word) {
      settings.push_back({measureNumber_, position, word});
      return true;
    }
    return false;
  }

  // A <direction>: its words and dynamics become text expressions, its
  // <sound> MIDI expressions.
  void ReadDirection(const pugi::xml_node& direction, double time) {
    int staff = firstSlot_;
    int staves = 1;
    if (const pugi::xml_node number = direction.child("staff")) {
      const int within = Whole(number, 1);
      if (within < 1 || within > staves_) {
        // Kept as written, with nothing made of it: the user hears of it.
        MissingStaff& missing = missingStaves_[within];
        if (missing.count++ == 0) missing.firstMeasure = measureNumber_;
        return;
      }
      staff += within - 1;
    } else {
      staves = staves_;  // it applies to every staff of the part
    }
    double offset = 0;
    bool offsetSounds = false;
    if (const pugi::xml_node element = direction.child("offset")) {
      offset = Edu(Decimal(element, 0));
      offsetSounds = std::strcmp(element.attribute("sound").value(), "yes") == 0;
    }
    std::string words, dynamics;
    bool hasWords = false, hasDynamics = false, dynamicsFirst = false;
    for (const pugi::xml_node& type : direction.children("direction-type")) {
      for (const pugi::xml_node& child : type.children()) {
        if (std::strcmp(child.name(), "words") == 0) {
          hasWords = true;
          AppendText(child, words);
        } else if (std::strcmp(child.name(), "dynamics") == 0) {
          dynamicsFirst = dynamicsFirst || !hasWords;
          hasDynamics = true;
          for (const pugi::xml_node& mark : child.children()) {
            if (mark.type() != pugi::node_element) continue;
            if (std::strcmp(mark.name(), "other-dynamics") == 0) {
              AppendText(mark, dynamics);
            } else {
              dynamics += mark.name();
            }
          }
        }
      }
    }
    const std::int32_t position = PositionAt(time + offset);
    if (hasDynamics && dynamicsFirst)
      AddExpression(position, staff, staves, quavix::textexpressioncategory::kDynamics, dynamics, direction);
    if (hasWords)
      AddExpression(position, staff, staves, quavix::textexpressioncategory::kWords, words, direction);
    if (hasDynamics && !dynamicsFirst)
      AddExpression(position, staff, staves, quavix::textexpressioncategory::kDynamics, dynamics, direction);
    if (const pugi::xml_node sound = direction.child("sound"))
      ReadSound(sound, staff, PositionAt(time + (offsetSounds ? offset : 0)));
  }

  void AddExpression(std::int32_t position, int staff, int staves, std::uint16_t category,
                     const std::string& text, const pugi::xml_node& direction) {
    markings_.AddExpression(measureNumber_, position, staff, staves, category, text, direction,
                            [this] { return Where(); });
  }

  // Tempo and dynamics of a <sound> become MIDI expressions, in hundredths.
  void ReadSound(const pugi::xml_node& sound, int staff, std::int32_t position) {
    static constexpr std::pair<const char*, std::uint16_t> kKinds[] = {
        {"tempo", quavix::midiexpressionkind::kTempo}, {"dynamics", quavix::midiexpressionkind::kDynamics}};
    for (const auto& [attribute, kind] : kKinds) {
      const pugi::xml_attribute value = sound.attribute(attribute);
      if (!value) continue;
      const double hundredths = value.as_double(0) * 100;
      if (!(hundredths >= 0 && hundredths <= static_cast<double>(INT32_MAX))) {
        markings_.Skip("a <sound> ", attribute, " the host cannot hold", [this] { return Where(); });
        continue;
      }
      markings_.AddMidiExpression(staff, measureNumber_, position, kind,
                                  static_cast<std::int32_t>(std::lround(hundredths)));
    }
  }

  // The articulations and fermatas of one note element of the entry.
  void ReadArticulations(PendingEntry& entry, const NoteParts& note) {
    for (pugi::xml_node notations = note.notations; notations;
         notations = notations.next_sibling("notations")) {
      for (const pugi::xml_node& child : notations.children()) {
        const char* name = child.name();
        if (std::strcmp(name, "articulations") == 0) {
          for (const pugi::xml_node& mark : child.children()) {
            if (mark.type() != pugi::node_element) continue;
            const int definition = ArticulationDefinition(mark.name());
            if (definition != 0) {
              entry.articulations.Add(definition);
            } else {
              markings_.Skip("an articulation the host has no definition for: <", mark.name(), ">",
                             [this, &note] { return Where(StaffOf(note)); });
            }
          }
        } else if (std::strcmp(name, "fermata") == 0) {
          entry.articulations.Add(kFermataDefinition);
        } else if (std::strcmp(name, "dynamics") == 0) {
          markings_.Skip("dynamics of a note (in <notations>), which the host keeps no record for", "", "",
                         [this, &note] { return Where(StaffOf(note)); });
        }
      }
    }
  }

  int StaffOf(const NoteParts& note) const {
    const int staff = Whole(note.staff, 1);
    if (staff < 1 || staff > staves_) {
      Fail(name_, "a note on staff " + std::to_string(staff) + " of a part with " + std::to_string(staves_) +
                      " staves (" + Where(staff) + ")");
    }
    return staff;
  }

  PendingEntry StartEntry(const NoteParts& note, double time) {
    const int staff = StaffOf(note);
    PendingEntry entry;
    entry.staffId = firstSlot_ + staff - 1;
    entry.staff = staff;
    const char* voice = note.voice.child_value();
    entry.voice = *voice != '\0' ? voice : "1";
    entry.record.position = static_cast<std::int32_t>(std::lround(time));
    // A grace note takes no time; its <duration>, if any, must still be one.
    const double duration = DurationOf(note.duration);
    entry.record.duration = note.grace ? 0 : static_cast<std::int32_t>(std::lround(duration));
    entry.origin.key = *recordKey_;
    entry.origin.staffId = entry.staffId;
    entry.origin.measure = measureNumber_;
    entry.origin.position = entry.record.position;
    entry.origin.duration = entry.record.duration;
    entry.record.clef = static_cast<std::int16_t>(clefs_[static_cast<std::size_t>(staff - 1)]);
    entry.origin.first = note.element;
    ReadArticulations(entry, note);
    if (!note.rest) {
      // Room for a four-note chord at once, not grown a note at a time.
      entry.origin.notes.reserve(4);
      entry.origin.pitches.reserve(4);
      AddNote(entry, note);
    }
    return entry;
  }

  void AddNote(PendingEntry& entry, const NoteParts& note) {
    EXENTRY& record = entry.record;
    if (note.rest) return;  // a rest within a chord adds nothing
    if (record.noteCount >= quavix::kMaxNotesPerEntry) {
      Fail(name_, "a chord of more than 12 notes (" + Where(StaffOf(note)) + ")");
    }
    WrittenPitch written;
    if (const pugi::xml_node pitch = note.pitch) {
      const PitchElements parts(pitch);
      if (!parts.step || !parts.octave)
        Fail(name_, "a pitch without a step or an octave (" + Where(StaffOf(note)) + ")");
      written.step = parts.step.child_value()[0];
      const double alter = Decimal(parts.alter, 0);
      if (!(alter >= -kMaxAlteration && alter <= kMaxAlteration)) {
        Fail(name_, "an alteration beyond " + std::to_string(kMaxAlteration) + " semitones (" +
                        Where(StaffOf(note)) + ")");
      }
      written.alter = static_cast<int>(std::lround(alter));
      written.octave = Whole(parts.octave, 4);
    } else if (const pugi::xml_node unpitched = note.unpitched) {
      const PitchElements parts(unpitched);
      written.step = parts.step.child_value()[0];
      written.octave = Whole(parts.octave, 4);
      if (written.step == '\0') written.step = 'E';
    }
    if (written.octave < 0 || written.octave > 9) {
      Fail(name_, "an octave outside 0 to 9 (" + Where(StaffOf(note)) + ")");
    }
    if (written.step < 'A' || written.step > 'G')
      Fail(name_, "a pitch step that is not A to G (" + Where(StaffOf(note)) + ")");
    const HostPitch pitch = ToHostPitch(written, entry.origin.key);
    EXNOTE& n = record.notes[record.noteCount];
    n.displacement = static_cast<std::int16_t>(pitch.displacement);
    n.raiseLower = static_cast<std::int16_t>(pitch.raiseLower);
    n.noteId = static_cast<std::int16_t>(record.noteCount + 1);
    n.flags = quavix::NoteIdBits(n.noteId);
    if (note.tieStart) n.flags |= quavix::noteflag::kTie;
    if (note.accidental) n.flags |= quavix::noteflag::kAccidental;
    ++record.noteCount;
    record.flags |= quavix::entryflag::kNoteEntry;
    entry.origin.notes.push_back(note.element);
    entry.origin.pitches.push_back(written);
  }

  const std::string& name_;
  pugi::xml_node part_;
  int firstSlot_;
  int staves_;
  Key firstStaffKey_;                                       // in force now
  TimeSignature time_;                                      // in force now
  std::vector<int> clefs_;                                  // by staff: the clef index in force now
  std::unordered_map<int, VoiceLayers> voiceLayers_;        // by staff, from 1
  std::map<int, std::vector<std::string>> layerVoices_;     // by staff: in the measure just read
  std::vector<StaffSetting> partSettings_{StaffSetting{}};  // of every staff without settings of its own
  std::map<int, std::vector<StaffSetting>> ownSettings_;    // by staff, from 1
  std::size_t settingWork_ = 0;                             // staff settings changed so far
  std::size_t settingCount_ = static_cast<std::size_t>(staves_);  // over the staves: one each to begin with
  struct MissingStaff {
    int count = 0;
    int firstMeasure = 0;
  };
  std::map<int, MissingStaff> missingStaves_;  // directions on staves the part lacks, by staff number
  ClefTable& clefTable_;
  MarkingCollector& markings_;
  MeasureOrigin measure_;
  const Key* recordKey_ = &measure_.key;
  PartMeasure partMeasure_;
  struct OpenTuplet {
    int entry;  // index in the measure's pending entries
    int actual;
    int normal;
  };
  std::map<int, OpenTuplet> openTuplets_;  // by tuplet number
  bool begun_ = false;                     // past what comes before the measure's first onset
  bool transposed_ = false;
  int diatonic_ = 0;
  int chromatic_ = 0;
  double divisions_ = 1;
  int measureNumber_ = 0;
};

// The most staves the part's attributes give it; throws for a number the
// host cannot hold.
int StavesOf(const std::string& name, const pugi::xml_node& part) {
  int staves = 1;
  for (const pugi::xml_node& measure : part.children("measure")) {
    for (const pugi::xml_node& attributes : measure.children("attributes")) {
      const pugi::xml_node element = attributes.child("staves");
      long long count = 1;
      if (WholeNumberIn(element, count) == NumberText::kMalformed || count < 1 || count > kMaxInt16) {
        Fail(name, "part " + std::string(part.attribute("id").value()) + " has " +
                       attributes.child_value("staves") + " staves");
      }
      staves = std::max(staves, static_cast<int>(count));
    }
  }
  return staves;
}

// Where the text refers to U+0000 (`&#0;`, `&#x00;`), outside comments,
// CDATA sections and processing instructions; npos when nowhere. The
// parser stores such a reference as the end of its string, where a walk of
// the tree cannot see it.
std::size_t NulReference(std::string_view text) {
  constexpr std::size_t npos = std::string_view::npos;
  // The markup whose contents are not parsed for references, and its end.
  const std::pair<std::string_view, std::string_view> skipped[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (std::size_t at = text.find_first_of("<&"); at != npos; at = text.find_first_of("<&", at)) {
    bool skip = false;
    for (const auto& [open, close] : skipped) {
      if (text.substr(at, open.size()) != open) continue;
      const std::size_t end = text.find(close, at + open.size());
      if (end == npos) return npos;
      at = end + close.size();
      skip = true;
      break;
    }
    if (skip) continue;
    if (text.substr(at, 2) == "&#") {
      std::size_t digits = at + 2;
      const bool hex = digits < text.size() && text[digits] == 'x';
      if (hex) ++digits;
      std::size_t end = digits;
      while (end < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[end])) != 0
                                       : std::isdigit(static_cast<unsigned char>(text[end])) != 0))
        ++end;
      if (end > digits && end < text.size() && text[end] == ';' &&
          text.substr(digits, end - digits).find_first_not_of('0') == npos)
        return at;
    }
    ++at;
  }
  return npos;
}

// What the parser lets through but XML does not: one root element, with
// nothing but comments, processing instructions and a document type
// declaration around it (the XML declaration first), and no reference to a
// character XML does not allow.
// Where the text has character references, they were looked at before the
// parser decoded them in its buffer: `nulReference` is where one refers to
// U+0000, npos for none.
void CheckWellFormed(const ImportedScore& score, const std::string& name, bool references,
                     std::size_t nulReference) {
  // `before`: how far before the node's offset (its name, or its value)
  // the construct begins.
  const auto malformed = [&](const pugi::xml_node& node, std::ptrdiff_t before, const std::string& problem) {
    const std::ptrdiff_t at = node.offset_debug() - before;
    Fail(name, "malformed XML at " + LineAndColumn(score.text.Whole(), static_cast<std::size_t>(at)) + ": " +
                   problem);
  };
  pugi::xml_node root;
  for (const pugi::xml_node& node : score.xml.children()) {
    switch (node.type()) {
      case pugi::node_element:
        if (root) malformed(node, 1, std::string("a second root element <") + node.name() + ">");
        root = node;
        break;
      case pugi::node_pcdata: {
        const std::string_view text = node.value();
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos)
          malformed(node, -static_cast<std::ptrdiff_t>(first), "text outside the root element");
        break;
      }
      case pugi::node_cdata:
        malformed(node, 9, "a CDATA section outside the root element");
        break;
      case pugi::node_declaration:
        if (node != score.xml.first_child())
          malformed(node, 2, "an XML declaration that does not begin the file");
        break;
      case pugi::node_doctype:
        if (root) malformed(node, 0, "a document type declaration after the root element");
        break;
      default:
        break;
    }
  }
  if (!root) Fail(name, "malformed XML: no root element");
  // Only a character reference can put into the tree what the text, which
  // SourceEncoding checked, does not hold.
  if (!references) return;
  if (nulReference != std::string_view::npos) {
    Fail(name, "malformed XML at " + LineAndColumn(score.text.Whole(), nulReference) +
                   ": a reference to a character XML does not allow");
  }
  for (pugi::xml_node node = root; node;) {
    if (node.type() == pugi::node_pcdata && !support::IsXmlText(node.value()))
      malformed(node, 0, "a reference to a character XML does not allow");
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      if (!support::IsXmlText(attribute.value()))
        malformed(node, 1, "a reference to a character XML does not allow");
    }
    // Depth first without recursion: scores may nest deep.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != root) node = node.parent();
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
}

}  // namespace

void Fail(const std::string& name, const std::string& problem) { throw MusicXmlError(name + ": " + problem); }

std::vector<pugi::xml_node> ChordRestsOf(const pugi::xml_node& first) {
  std::vector<pugi::xml_node> rests;
  for (pugi::xml_node sibling = first.next_sibling("note"); sibling; sibling = sibling.next_sibling("note")) {
    const NoteParts note(sibling);
    if (!note.chord) break;  // the next entry begins
    if (note.rest) rests.push_back(sibling);
  }
  return rests;
}

const std::string& ImportedScore::VoiceRead(int staffId, int measure, int layer) const {
  static const std::string kNone;
  const auto found = voices.find({staffId, measure, layer});
  return found != voices.end() ? found->second : kNone;
}

namespace {

// Reads the score from the bytes `file` (if any) read.
void ReadScore(std::string bytes, const std::string& name,
               const std::shared_ptr<const support::InputFile>& file, ImportedScore& score) {
  std::string text = SourceEncoding::Decode(std::move(bytes), name, score.encoding);
  // The parser parses its buffer in place; the writer needs the text as it
  // was. A UTF-8 file is read back for it, anything else is kept.
  score.text = file != nullptr && file->CanReadAgain() && score.encoding.IsUtf8()
                   ? SourceText(file, text.size())
                   : SourceText(text);
  score.xml.reset();
  score.buffer = std::move(text);
  // A string short enough for its own small storage would take its bytes
  // along when moved, away from the tree that points into them.
  score.buffer.reserve(sizeof(std::string));
  const bool references = score.buffer.find("&#") != std::string::npos;
  const std::size_t nulReference = references ? NulReference(score.buffer) : std::string_view::npos;
  // As a fragment, so that text outside the root element is kept, to be
  // refused. With the string's terminating null: the parser takes the last
  // byte it is given for the end of the text, and a last character of
  // text after the root element would be lost.
  const pugi::xml_parse_result parsed = score.xml.load_buffer_inplace(
      score.buffer.data(), score.buffer.size() + 1,
      pugi::parse_full | pugi::parse_ws_pcdata | pugi::parse_fragment, pugi::encoding_utf8);
  if (!parsed) {
    Fail(name, "malformed XML at " +
                   LineAndColumn(score.text.Whole(), static_cast<std::size_t>(parsed.offset)) + ": " +
                   parsed.description());
  }
  CheckWellFormed(score, name, references, nulReference);
  const pugi::xml_node root = score.xml.document_element();
  if (std::strcmp(root.name(), "score-timewise") == 0) {
    Fail(name, "timewise MusicXML is not supported; convert the score to partwise");
  }
  if (std::strcmp(root.name(), "score-partwise") != 0) {
    Fail(name, std::string("not a MusicXML score (the root element is <") + root.name() + ">)");
  }
  std::vector<pugi::xml_node> parts;
  for (const pugi::xml_node& part : root.children("part")) parts.push_back(part);
  if (parts.empty()) Fail(name, "the score has no parts");
  const auto measures = static_cast<int>(
      std::distance(parts[0].children("measure").begin(), parts[0].children("measure").end()));
  std::vector<int> staffIds;
  std::vector<int> firstSlots;
  std::vector<int> staves;
  for (const pugi::xml_node& part : parts) {
    const auto count =
        static_cast<int>(std::distance(part.children("measure").begin(), part.children("measure").end()));
    if (count != measures) {
      Fail(name, "parts with different numbers of measures (part " +
                     std::string(parts[0].attribute("id").value()) + " has " + std::to_string(measures) +
                     ", part " + part.attribute("id").value() + " has " + std::to_string(count) + ")");
    }
    firstSlots.push_back(static_cast<int>(staffIds.size()) + 1);
    staves.push_back(StavesOf(name, part));
    if (staffIds.size() + static_cast<std::size_t>(staves.back()) > static_cast<std::size_t>(kMaxInt16))
      Fail(name, "more staves than the host can hold");
    for (int s = staves.back(); s > 0; --s) staffIds.push_back(static_cast<int>(staffIds.size()) + 1);
  }
  if (staffIds.size() > static_cast<std::size_t>(kMaxInt16) || measures > kMaxInt16) {
    Fail(name, "more staves or measures than the host can hold");
  }
  score.document = Document();
  score.origins.clear();
  score.measures.clear();
  score.staves.clear();
  score.expressions.clear();
  score.skipped.clear();
  score.voices.clear();
  score.warnings.clear();
  score.recordsAsRead = RecordStore();
  score.document.SetStaves(staffIds);
  score.document.SetMeasureCount(measures);

  std::map<std::string, pugi::xml_node> partNames;  // by part ID
  for (const pugi::xml_node& scorePart : root.child("part-list").children("score-part")) {
    partNames[scorePart.attribute("id").value()] = scorePart.child("part-name");
  }
  ClefTable clefTable;
  MarkingCollector markings(name, measures);
  RecordStore& records = score.document.Records();
  std::size_t settings = 0;  // staff settings records, over the parts read so far
  for (std::size_t p = 0; p < parts.size(); ++p) {
    PartReader reader(name, parts[p], firstSlots[p], staves[p], clefTable, markings);
    int measureNumber = 0;
    for (const pugi::xml_node& measure : parts[p].children("measure")) {
      ++measureNumber;
      const Key* recordKey =
          p == 0 ? nullptr : &score.measures[static_cast<std::size_t>(measureNumber - 1)].key;
      std::vector<PendingEntry> entries = reader.ReadMeasure(measure, measureNumber, recordKey);
      if (p == 0) score.measures.push_back(reader.Measure());
      score.measures[static_cast<std::size_t>(measureNumber - 1)].parts.push_back(reader.Part());
      for (const auto& [staff, voices] : reader.LayerVoices()) {
        for (std::size_t layer = 0; layer < voices.size(); ++layer) {
          if (!voices[layer].empty())
            score.voices[{firstSlots[p] + staff - 1, measureNumber, static_cast<int>(layer)}] = voices[layer];
        }
      }
      // Each cell's entries in time order; equal onsets keep document order,
      // so a grace note stays before the note it leads to.
      std::stable_sort(entries.begin(), entries.end(), [](const PendingEntry& a, const PendingEntry& b) {
        return a.record.position < b.record.position;
      });
      for (PendingEntry& entry : entries) {
        // A fresh document numbers entries 1, 2, 3, ... as they come.
        if (score.document.NextEntryNumber() != score.origins.size() + 1)
          throw std::logic_error("entries numbered out of turn");
        const auto index = static_cast<std::int16_t>(
            score.document.Entries(entry.staffId, measureNumber, entry.layer).size());
        if (entry.articulations.count > 0) entry.record.flags |= quavix::entryflag::kArticulation;
        score.document.AddEntry(entry.staffId, measureNumber, entry.layer, entry.record);
        for (std::size_t k = 0; k < entry.tuplets.size(); ++k) {
          EXTUPLET tuplet{};
          tuplet.entryIndex = index;
          tuplet.incident = static_cast<std::int16_t>(k);
          tuplet.definition = entry.tuplets[k];
          score.document.AddTuplet(entry.staffId, measureNumber, entry.layer, tuplet);
        }
        score.origins.push_back(std::move(entry.origin));
        for (int i = 0; i < entry.articulations.count; ++i) {
          EDTArticulation articulation{};
          articulation.definition = entry.articulations.definitions[i];
          records.Put(
              quavix::tag::kArticulation,
              EntryDetailKey(static_cast<std::uint32_t>(score.origins.size()), static_cast<std::uint16_t>(i)),
              BytesOf(articulation));
        }
      }
    }
    StaffOrigin staff;
    staff.part = static_cast<int>(p);
    staff.partNameElement = partNames[parts[p].attribute("id").value()];
    staff.partName = staff.partNameElement.child_value();
    staff.partId = parts[p].attribute("id").value();
    staff.diatonic = reader.Diatonic();
    staff.chromatic = reader.Chromatic();
    staff.partStaves = staves[p];
    settings += reader.SettingCount();
    if (settings > kMaxStaffSettings)
      Fail(name, "more transposition changes over the score's staves than the host holds");
    for (int s = 0; s < staves[p]; ++s) {
      staff.number = s + 1;
      score.staves.push_back(staff);
      score.staves.back().settings = reader.Settings(s);
    }
    for (std::string& warning : reader.Warnings()) score.warnings.push_back(std::move(warning));
  }
  const pugi::xml_node firstMeasure = parts[0].child("measure");
  char* end = nullptr;
  const char* number = firstMeasure.attribute("number").value();
  const long first = std::strtol(number, &end, 10);
  const bool numeric = *number != '\0' && *end == '\0' && first >= -32767 && first <= 32767;
  StoreScoreRecords(score.measures, score.staves, clefTable, numeric ? static_cast<int>(first) : 1, records);
  markings.Store(records, score.expressions);
  score.skipped = markings.Skipped();
  StoreScorePreferences(root, records);
  for (const std::uint32_t tag : MarkingTags()) score.recordsAsRead.CopyTag(records, tag);
  for (const std::uint32_t tag : PreferenceTags()) score.recordsAsRead.CopyTag(records, tag);
}

}  // namespace

void ReadMusicXmlFile(const std::string& path, ImportedScore& score) {
  if (IsMxlPath(path)) {
    ReadMusicXml(ReadMxl(path).text, path, score);
    return;
  }
  std::shared_ptr<support::InputFile> file;
  std::string bytes;
  try {
    file = std::make_shared<support::InputFile>(path);
    bytes = file->ReadAll();
  } catch (const support::FileError& error) {
    throw MusicXmlError(error.what());
  }
  ReadScore(std::move(bytes), path, file, score);
}

void ReadMusicXml(std::string bytes, const std::string& name, ImportedScore& score) {
  ReadScore(std::move(bytes), name, nullptr, score);
}

}  // namespace host::musicxml

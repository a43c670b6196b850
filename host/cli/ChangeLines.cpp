/*
 * Formats what a written score changed, one line per change, as readable text or as JSON lines.
 * PrintChangeLines walks the entry changes and then the record changes, and sends each entry to
 * PrintText or PrintJson. Both of those use StaffOf to turn a 1-based staff slot into the reader's
 * staff origin, and fall back to the bare slot when the slot is out of range. PrintScoreSummary
 * writes the closing line of a score that succeeded. PrintScoreFailure writes one JSON line for a
 * score that failed, taking its error from the collected messages.
 */
#include "host/cli/ChangeLines.h"

#include <algorithm>
#include <vector>

#include "host/musicxml/ScorePlaces.h"
#include "host/support/Escape.h"

namespace host::cli {
namespace {

using musicxml::EntryChange;
using musicxml::PitchNames;
using support::JsonString;

// An empty pitch list prints " rest"; otherwise each name follows a space, so {"C4","E4"} prints "
// C4 E4".
void PrintPitches(std::ostream& out, const std::vector<std::string>& pitches) {
  if (pitches.empty()) out << " rest";
  for (const std::string& pitch : pitches) out << ' ' << pitch;
}

// When present is false the side does not exist and prints as null. Otherwise the names print as
// an escaped JSON array, such as ["C4","E4"], and an empty list prints as [].
void PrintJsonPitches(std::ostream& out, const std::vector<std::string>& pitches, bool present) {
  if (!present) {
    out << "null";
    return;
  }
  out << '[';
  for (std::size_t i = 0; i < pitches.size(); ++i) out << (i > 0 ? "," : "") << JsonString(pitches[i]);
  out << ']';
}

// kChanged breaks out to the shared return after the switch, so any value outside the two named
// cases also yields "changed".
const char* KindName(EntryChange::Kind kind) {
  switch (kind) {
    case EntryChange::Kind::kAdded:
      return "added";
    case EntryChange::Kind::kRemoved:
      return "removed";
    case EntryChange::Kind::kChanged:
      break;
  }
  return "changed";
}

// The staff's part and its number there; a staff the reader did not make
// (none today) by its slot.
const musicxml::StaffOrigin* StaffOf(const musicxml::ImportedScore& score, int staffId) {
  // Slots count from 1, so 0, negative slots and slots past the staff count give null; slot 3 of a
  // two-staff score is one such case.
  if (staffId < 1 || staffId > static_cast<int>(score.staves.size())) return nullptr;
  return &score.staves[static_cast<std::size_t>(staffId - 1)];
}

void PrintText(std::ostream& out, const musicxml::ImportedScore& score, const EntryChange& change) {
  out << "measure " << musicxml::PrintedMeasure(score, change.measure);
  if (const musicxml::StaffOrigin* staff = StaffOf(score, change.staffId)) {
    out << ", part " << musicxml::PartLabel(*staff) << ", staff " << staff->number;
  } else {
    out << ", staff " << change.staffId;
  }
  // Layers are stored from 0 and shown from 1.
  out << ", layer " << change.layer + 1 << ", beat "
      << musicxml::BeatText(musicxml::BeatAt(score, change.measure, change.position)) << ", position "
      << change.position << ":";
  // An added entry has no before side and a removed one has no after side, so a removed chord
  // prints " C4 E4 -> (removed)".
  if (change.kind == EntryChange::Kind::kAdded) {
    out << " (added)";
  } else {
    PrintPitches(out, PitchNames(change.before));
  }
  out << " ->";
  if (change.kind == EntryChange::Kind::kRemoved) {
    out << " (removed)";
  } else {
    PrintPitches(out, PitchNames(change.after));
  }
  out << '\n';
}

void PrintJson(std::ostream& out, const musicxml::ImportedScore& score, const EntryChange& change,
               const std::string& file) {
  const musicxml::StaffOrigin* staff = StaffOf(score, change.staffId);
  // An empty voice name is written as null rather than "".
  const std::string& voice = score.VoiceRead(change.staffId, change.measure, change.layer);
  // "staff" falls back to the slot number when StaffOf finds no origin, while "slot" always
  // carries the slot.
  out << "{\"file\":" << JsonString(file)
      << ",\"part\":" << (staff ? JsonString(musicxml::PartLabel(*staff)) : "null")
      << ",\"partId\":" << (staff ? JsonString(staff->partId) : "null")
      << ",\"staff\":" << (staff ? staff->number : change.staffId) << ",\"slot\":" << change.staffId
      << ",\"measure\":" << JsonString(musicxml::PrintedMeasure(score, change.measure))
      << ",\"measureIndex\":" << change.measure
      << ",\"beat\":" << musicxml::BeatText(musicxml::BeatAt(score, change.measure, change.position))
      << ",\"position\":" << change.position << ",\"layer\":" << change.layer + 1
      << ",\"voice\":" << (voice.empty() ? "null" : JsonString(voice)) << ",\"kind\":\""
      << KindName(change.kind) << "\",\"before\":";
  // "before" is null only for an added entry, and "after" is null only for a removed one.
  PrintJsonPitches(out, PitchNames(change.before), change.kind != EntryChange::Kind::kAdded);
  out << ",\"after\":";
  PrintJsonPitches(out, PitchNames(change.after), change.kind != EntryChange::Kind::kRemoved);
  out << "}\n";
}

}  // namespace

void PrintChangeLines(std::ostream& out, const musicxml::ImportedScore& score,
                      const musicxml::WrittenScore& written, bool json, const std::string& file) {
  // Entry changes come first, then record changes; a record change is already a finished line of
  // text, so JSON only wraps it with the file name.
  for (const EntryChange& change : written.changes) {
    if (json) {
      PrintJson(out, score, change, file);
    } else {
      PrintText(out, score, change);
    }
  }
  for (const std::string& change : written.recordChanges) {
    if (json) {
      out << "{\"file\":" << JsonString(file) << ",\"record\":" << JsonString(change) << "}\n";
    } else {
      out << change << '\n';
    }
  }
}

void PrintScoreSummary(std::ostream& out, const musicxml::WrittenScore& written, bool json,
                       const std::string& file, const std::string& output) {
  const std::size_t count = written.changes.size();
  if (json) {
    // Status is always 0 on this path. An output of "-" is reported as "standard output", and an
    // empty output (a dry run) is reported as null.
    out << "{\"file\":" << JsonString(file) << ",\"status\":0,\"entries\":" << count << ",\"output\":"
        << (output.empty() ? "null" : JsonString(output == "-" ? "standard output" : output)) << "}\n";
    return;
  }
  // For example, one change written to out.xml prints "1 entry changed, written to out.xml".
  out << count << (count == 1 ? " entry" : " entries") << " changed, ";
  if (output.empty()) {
    out << "nothing written (dry run)\n";
  } else {
    out << "written to " << (output == "-" ? "standard output" : output) << '\n';
  }
}

void PrintScoreFailure(std::ostream& out, const std::string& file, int status, const std::string& messages) {
  const std::string host = "quavix-host: ";
  // The default error is the first line of messages, or all of it when there is no newline. The
  // loop replaces it with the first host-prefixed line that is not a warning, minus the prefix.
  // For example, "quavix-host: warning: x\nquavix-host: cannot read" gives "cannot read".
  std::string error = messages.substr(0, messages.find('\n'));
  for (std::size_t at = 0; at < messages.size();) {
    // On the last line find returns npos, and min clamps it to the size, so a final line with no
    // newline is still read.
    const std::size_t end = std::min(messages.find('\n', at), messages.size());
    if (messages.compare(at, host.size(), host) == 0 &&
        messages.compare(at, host.size() + 8, host + "warning:") != 0) {
      error = messages.substr(at + host.size(), end - at - host.size());
      break;
    }
    // After the last line end + 1 passes the size, which ends the loop.
    at = end + 1;
  }
  out << "{\"file\":" << JsonString(file) << ",\"status\":" << status << ",\"error\":" << JsonString(error)
      << "}\n";
}

}  // namespace host::cli

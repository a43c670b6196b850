// Any bytes given to the MusicXML reader either read or give a clear error:
// as they are, converted to UTF-16 (of one byte order or the other), and
// as the score of a compressed archive (and as an archive themselves). A
// score that reads is written back byte for byte when nothing changed, and
// after notes are removed, added and swapped with rests all over, it is
// written (or refused with a clear error) and reads back as the changed
// document; likewise after keys and barlines, and voices, are changed. In
// UTF-16 it reads as the same document, and every write is the conversion
// of what the UTF-8 file writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/MxlArchive.h"
#include "tests/musicxml/ScoreEdits.h"
#include "tests/musicxml/Transcoding.h"

namespace {

using host::musicxml::ImportedScore;
using host::musicxml::MusicXmlError;
using host::musicxml::WrittenScore;

// The score the bytes hold; none for a clear error.
std::unique_ptr<ImportedScore> Read(const std::string& bytes) {
  auto score = std::make_unique<ImportedScore>();
  try {
    host::musicxml::ReadMusicXml(bytes, "fuzz", *score);
  } catch (const MusicXmlError&) {
    return nullptr;
  }
  return score;
}

// What the writer writes; none for a clear error.
std::optional<std::string> Written(const ImportedScore& score) {
  try {
    return host::musicxml::WriteChanges(score, "fuzz").Text();
  } catch (const MusicXmlError&) {
    return std::nullopt;
  }
}

// A score that must read: an error here escapes, a finding.
ImportedScore Reread(const std::string& bytes) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(bytes, "fuzz", score);
  return score;
}

// What one form of a score reads as and writes, with each kind of edit
// made all over.
struct Writes {
  bool utf8 = false;                                                       // read as UTF-8
  std::vector<std::pair<qxtest::CellPlace, qxtest::CellPitches>> pitches;  // as read
  std::optional<std::string> entries, measures, voices;
};

// Reads the bytes, checks that they are written back unchanged byte for
// byte, and writes them with each kind of edit; none when they do not
// read. With `reread`, what is written must read back as the edited
// document (a form that writes the conversion of another's writes needs
// no reading back).
std::optional<Writes> Check(const std::string& bytes, bool reread) {
  const std::unique_ptr<ImportedScore> score = Read(bytes);
  if (!score) return std::nullopt;
  const WrittenScore unchanged = host::musicxml::WriteChanges(*score, "fuzz");
  if (unchanged.Text() != bytes || !unchanged.changes.empty()) std::abort();

  Writes writes;
  writes.utf8 = score->encoding.IsUtf8();
  writes.pitches = qxtest::PitchesOf(*score);
  qxtest::EditEntriesAllOver(score->document);
  writes.entries = Written(*score);
  if (reread && writes.entries && qxtest::PitchesOf(Reread(*writes.entries)) != qxtest::PitchesOf(*score))
    std::abort();

  // Keys and barlines changed all over are written, or refused clearly,
  // and read back as the changed records.
  const std::unique_ptr<ImportedScore> records = Read(bytes);
  qxtest::EditMeasuresAllOver(records->document.Records(), records->document.MeasureCount());
  writes.measures = Written(*records);
  if (reread && writes.measures &&
      qxtest::MeasureRecordsOf(Reread(*writes.measures)) != qxtest::MeasureRecordsOf(*records))
    std::abort();

  // Voices changed all over (a layer copied to an unused one, entries
  // removed) are written, or refused clearly, and read back with the same
  // entries on every staff.
  const std::unique_ptr<ImportedScore> voices = Read(bytes);
  qxtest::EditLayersAllOver(*voices);
  writes.voices = Written(*voices);
  if (reread && writes.voices &&
      qxtest::StaffMeasuresOf(Reread(*writes.voices)) != qxtest::StaffMeasuresOf(*voices))
    std::abort();
  return writes;
}

// What a UTF-8 file wrote, converted: what its UTF-16 form must write.
bool WroteConverted(const std::optional<std::string>& utf8, const std::optional<std::string>& converted,
                    const std::string& encoding) {
  if (!utf8 || !converted) return utf8.has_value() == converted.has_value();
  const std::optional<std::string> expected = qxtest::Transcoded(*utf8, encoding);
  return expected && *expected == *converted;
}

// As an archive: read, or refused clearly; what reads is written back
// unchanged byte for byte.
void CheckArchive(const std::string& archive) {
  host::musicxml::MxlScore member;
  try {
    member = host::musicxml::ReadMxlBytes(archive, "fuzz.mxl");
  } catch (const MusicXmlError&) {
    return;
  }
  const std::unique_ptr<ImportedScore> score = Read(member.text);
  if (score && host::musicxml::WriteChanges(*score, "fuzz").Text() != member.text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<Writes> utf8 = Check(text, true);

  // Zipped, the score member is the bytes exactly; the bytes themselves may
  // be an archive too.
  if (host::musicxml::ReadMxlBytes(qxtest::MxlOf(text), "fuzz.mxl").text != text) std::abort();
  CheckArchive(text);

  // In UTF-16 (little-endian for inputs of odd length, big-endian for the
  // others, so that both are tried at the cost of one), what reads as
  // UTF-8 reads as the same document and writes the conversion of what the
  // UTF-8 file writes; anything else reads or is refused clearly.
  const std::string encoding = size % 2 == 1 ? "UTF-16LE" : "UTF-16BE";
  const std::optional<std::string> bytes = qxtest::Transcoded(text, encoding);
  if (!bytes) return 0;  // not UTF-8
  if (!utf8 || !utf8->utf8) {
    Read(*bytes);
    return 0;
  }
  const std::optional<Writes> converted = Check(*bytes, false);
  if (!converted || converted->pitches != utf8->pitches ||
      !WroteConverted(utf8->entries, converted->entries, encoding) ||
      !WroteConverted(utf8->measures, converted->measures, encoding) ||
      !WroteConverted(utf8->voices, converted->voices, encoding))
    std::abort();
  return 0;
}

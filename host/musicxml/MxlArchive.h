// Compressed MusicXML (.mxl): a zip archive whose META-INF/container.xml
// names the score file inside it.
#pragma once

#include <cstddef>
#include <string>

namespace host::musicxml {

// True when the path ends in .mxl (any case).
bool IsMxlPath(const std::string& path);

struct MxlScore {
  std::string member;  // the score's name inside the archive
  std::string text;    // its bytes
};

// How far members are inflated. A score of 256 MiB is many times the
// largest any notation program writes, and already takes gigabytes to parse;
// a container file names one score in a few hundred bytes. An archive whose
// member inflates past its limit is refused, after reading at most that much
// of it, whatever its headers say.
struct MxlLimits {
  std::size_t scoreBytes = std::size_t{256} << 20;
  std::size_t containerBytes = std::size_t{1} << 20;
};

// The score named by the archive's container file; throws MusicXmlError,
// also for an archive with two members of one name, which would leave in
// doubt which one is the score.
MxlScore ReadMxl(const std::string& path, const MxlLimits& limits = {});
// The same of an archive in memory; `name` stands for it in messages.
MxlScore ReadMxlBytes(const std::string& bytes, const std::string& name, const MxlLimits& limits = {});

// An archive holding `text` as its score: a copy of `input` (when it is an
// archive) with only the score member replaced, or else a new archive.
// Throws MusicXmlError.
std::string MxlBytes(const std::string& input, const std::string& text);

// Writes MxlBytes to `output`, whole or not at all. Throws MusicXmlError.
void WriteMxl(const std::string& output, const std::string& input, const std::string& text);

}  // namespace host::musicxml

// What invoke prints about a score's changes: a line per changed entry and
// per other change, as text for a person or as JSON lines for a program.
// A line names the measure as printed (JSON also gives its index), the
// part and its staff, the beat and the position in EDU.
#pragma once

#include <ostream>
#include <string>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"

namespace host::cli {

// `file` names the input in JSON lines.
void PrintChangeLines(std::ostream& out, const musicxml::ImportedScore& score,
                      const musicxml::WrittenScore& written, bool json, const std::string& file);

// The score's last line: how many entries changed and where they went (an
// empty output: nowhere, a dry run). As JSON: {"file", "status": 0,
// "entries", "output"} (output null for a dry run).
void PrintScoreSummary(std::ostream& out, const musicxml::WrittenScore& written, bool json,
                       const std::string& file, const std::string& output);

// A score that failed, as a JSON line: {"file", "status", "error"}, the
// error the first message the host gave (a line "quavix-host: ..." of
// `messages`, warnings aside).
void PrintScoreFailure(std::ostream& out, const std::string& file, int status, const std::string& messages);

}  // namespace host::cli

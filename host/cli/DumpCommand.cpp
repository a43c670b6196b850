// quavix-host dump: the host's document as read from a score.
#include <iostream>

#include "host/cli/Commands.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/ScoreDump.h"

namespace host::cli {

void DefineDump(CLI::App& command, Options& options) {
  command.add_flag("--json", options.dump.json, "As JSON");
  command.add_option("INPUT", options.dump.input, "MusicXML score (- for standard input)")->required();
}

support::ExitStatus RunDump(Options& options) {
  musicxml::ImportedScore score;
  musicxml::ReadMusicXmlFile(options.dump.input, score);
  PrintWarnings(score);
  if (options.dump.json) {
    musicxml::DumpJson(score, std::cout);
  } else {
    musicxml::DumpText(score, std::cout);
  }
  return support::kExitSuccess;  // main checks that standard output took all of it
}

}  // namespace host::cli

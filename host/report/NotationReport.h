// The before-and-after notation report of an invoke: a folder with a page
// that shows the command, the region and the totals, each run of changed
// measures engraved before and after with the changed notes coloured, and
// the table of changed entries.
#pragma once

#include <string>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/report/Excerpts.h"

namespace CLI {
class App;
}

namespace host::report {

struct ReportOptions {
  std::string directory;  // empty: no report
  std::string toolkit;    // the engraver's toolkit file; empty: the one installed with the build
  int maxExcerpts = 200;
  ExcerptPlan plan;

  // Filled in when the command line is parsed.
  std::string commandLine;
  std::string plugin, input, output, region;
  bool quiet = false;
};

// The toolkit file the build was configured with; empty when none.
std::string InstalledToolkit();

// Adds --report, --verovio and --max-excerpts to the invoke command. Once
// it is parsed, the toolkit file and the report folder are checked, so that
// a report that cannot be made stops the command before the plug-in runs
// (a CLI::ValidationError).
void AddReportOptions(CLI::App& invoke, ReportOptions& options);

// Writes the report when one was asked for: the page and the toolkit file,
// into a hidden folder beside the report folder that is then renamed to it;
// an earlier report there is replaced. `output` is the written score as
// read back. Throws musicxml::MusicXmlError, and leaves nothing, when the
// report cannot be written.
void WriteReport(const ReportOptions& options, const musicxml::ImportedScore& input,
                 const musicxml::WrittenScore& written);

// The same, for a written score already read back (for tests).
void WriteReport(const ReportOptions& options, const musicxml::ImportedScore& input,
                 const musicxml::WrittenScore& written, const musicxml::ImportedScore& output);

}  // namespace host::report

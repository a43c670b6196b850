// The before-and-after notation report of an invoke: a folder with a page
// that shows the command, the region and the totals, each run of changed
// measures engraved before and after with the changed notes coloured, and
// the table of changed entries.
#pragma once

#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/report/Excerpts.h"
#include "interface/HostRecords.h"

namespace CLI {
class App;
}

namespace host::support {
class OutputSet;
}

namespace host::report {

struct ReportOptions {
  std::string directory;  // empty: no report
  std::string toolkit;    // the engraver's toolkit file; empty: the one installed with the build
  int maxExcerpts = 200;
  ExcerptPlan plan;

  // Filled in when the command line is parsed.
  std::string commandLine;
  std::string plugin, input, output;
  // The region the command was given, as DescribeRegion says it.
  std::string region;
};

// The toolkit file the build was configured with; empty when none.
std::string InstalledToolkit();

// Adds --report, --verovio and --max-excerpts to the invoke command. Once
// it is parsed, the toolkit file and the report folder are checked, so that
// a report that cannot be made stops the command before the plug-in runs
// (a CLI::ValidationError).
void AddReportOptions(CLI::App& invoke, ReportOptions& options);

// The region as the page states it: the measures (as printed), staves and
// positions the command was actually given (defaults and all), and the
// hidden layers.
std::string DescribeRegion(const EREGION& region, const musicxml::ImportedScore& score,
                           const std::vector<int>& hiddenLayers);

// Stages the report, when one was asked for, among the command's outputs:
// a folder with the page and the toolkit file, which replaces an earlier
// report there whole when the outputs are committed, together with the
// score. Throws musicxml::MusicXmlError or support::FileError when the
// report cannot be made.
void StageReport(const ReportOptions& options, const musicxml::ImportedScore& input,
                 const musicxml::WrittenScore& written, support::OutputSet& outputs);

// The report's page, for telling the user where it is.
std::string ReportPagePath(const ReportOptions& options);

}  // namespace host::report

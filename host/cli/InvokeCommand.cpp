// quavix-host invoke: a plug-in's command run on a score, and the score
// written back (with its report) whole or not at all.
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/api/ExportTable.h"
#include "host/cli/ChangeLines.h"
#include "host/cli/Commands.h"
#include "host/cli/InvokeBatch.h"
#include "host/document/DocumentBuilder.h"
#include "host/document/Session.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/MxlArchive.h"
#include "host/musicxml/ScorePlaces.h"
#include "host/plugin/PluginModule.h"
#include "host/support/NumberOptions.h"
#include "host/support/Numbers.h"
#include "host/support/OutputFile.h"

namespace host::cli {

namespace {

// A range as written: "A-B" or "A", whole numbers from 1. Empty when the
// text is not one.
std::optional<std::pair<std::int64_t, std::int64_t>> ReadRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto first = support::ParseWholeNumber(text.substr(0, dash), 1, INT32_MAX);
  if (!first) return std::nullopt;
  if (dash == std::string_view::npos) return std::pair{*first, *first};
  const auto last = support::ParseWholeNumber(text.substr(dash + 1), 1, INT32_MAX);
  if (!last) return std::nullopt;
  return std::pair{*first, *last};
}

std::string RangeSyntax(const std::string& text) {
  return ReadRange(text) ? std::string()
                         : "expected A-B or A, whole numbers from 1 to 2147483647, got " + text;
}

// "A-B" (or "A") within 1..last; throws CLI::ValidationError.
std::pair<int, int> ParseRange(const std::string& text, int last, const char* what) {
  if (text.empty()) return {1, last};
  const auto range = ReadRange(text);
  if (!range || range->first > range->second || range->second > last) {
    throw CLI::ValidationError(std::string("--") + what,
                               "expected A-B with 1 <= A <= B <= " + std::to_string(last) + ", got " + text);
  }
  return {static_cast<int>(range->first), static_cast<int>(range->second)};
}

// "L[,L...]" with each L from 1 to 4; nothing when the text is not that.
std::optional<std::vector<int>> ReadLayers(const std::string& text) {
  std::vector<int> layers;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const auto layer = support::ParseWholeNumber(std::string_view(text).substr(at, comma - at), 1, 4);
    if (!layer) return std::nullopt;
    layers.push_back(static_cast<int>(*layer));
    at = comma + 1;
  }
  return layers;
}

// The measures, positions and staves the options select in this score:
// one region for each run of neighbouring staves. Throws
// CLI::ValidationError or musicxml::MusicXmlError, naming the option.
std::vector<EREGION> SelectRegions(const InvokeOptions& invoke, const musicxml::ImportedScore& score) {
  using namespace musicxml;
  const Document& document = score.document;
  auto [firstMeasure, lastMeasure] =
      invoke.measureIndex.empty() ? std::pair{1, document.MeasureCount()}
                                  : ParseRange(invoke.measureIndex, document.MeasureCount(), "measure-index");
  if (!invoke.measures.empty())
    std::tie(firstMeasure, lastMeasure) = MeasuresByNumber(score, invoke.measures, "--measures");
  std::int32_t start = invoke.startPosition, end = invoke.endPosition;
  if (!invoke.from.empty()) {
    const BeatPlace place = PlaceOfBeat(score, invoke.from, "--from");
    firstMeasure = place.measure;
    start = place.position;
  }
  if (!invoke.to.empty()) {
    const BeatPlace place = PlaceOfBeat(score, invoke.to, "--to");
    lastMeasure = place.measure;
    end = place.position;
  }
  if (firstMeasure > lastMeasure || (firstMeasure == lastMeasure && start > end)) {
    Fail(invoke.to.empty() ? "--from" : "--to",
         "the region ends before it begins (measure " + PrintedMeasure(score, lastMeasure) +
             " is before measure " + PrintedMeasure(score, firstMeasure) + ")");
  }
  std::vector<int> slots;
  if (!invoke.parts.empty()) {
    slots = SlotsOfParts(score, invoke.parts, "--parts");
  } else if (!invoke.staves.empty()) {
    slots = SlotsOfStaves(score, invoke.staves, "--staves");
  } else {
    for (int slot = 1; slot <= document.StaffCount(); ++slot) slots.push_back(slot);
  }
  std::vector<EREGION> regions;
  for (const auto& [firstSlot, lastSlot] : SlotRuns(slots))
    regions.push_back(MakeRegion(firstSlot, firstMeasure, lastSlot, lastMeasure, start, end));
  return regions;
}

// The command itself, in the worker process, with the plug-in module in
// `loaded` (loaded here when it holds none, or another).
support::ExitStatus RunInvokeHere(InvokeOptions& invoke, std::unique_ptr<PluginModule>& loaded) {
  using namespace musicxml;
  // Nothing of an earlier score in this process is seen by this one.
  Session::Current().Reset();
  ExportTable::Instance().Reset();
  ImportedScore score;
  ReadMusicXmlFile(invoke.input, score);
  PrintWarnings(score);
  Document& document = score.document;
  const std::vector<EREGION> regions = SelectRegions(invoke, score);
  const std::vector<int> hiddenLayers = ReadLayers(invoke.hiddenLayers).value_or(std::vector<int>{});
  for (const int layer : hiddenLayers) document.SetLayerShown(layer - 1, false);
  invoke.report.region.clear();
  for (const EREGION& region : regions) {
    invoke.report.region +=
        (invoke.report.region.empty() ? "" : "; ") + report::DescribeRegion(region, score, hiddenLayers);
  }

  if (!loaded || loaded->Path() != invoke.plugin) {
    loaded.reset();
    loaded = std::make_unique<PluginModule>(invoke.plugin);
  }
  const PluginModule& plugin = *loaded;
  // Nobody reads the log of calls here: a command's walk over every cell of
  // a large score would grow it without end.
  ExportTable::Instance().SetCallLogging(false);
  Session& session = Session::Current();
  session.Open(std::move(score.document));
  session.SetAnswerYes(invoke.answer == "yes");
  plugin.Version(invoke.hostVersion);
  std::uint32_t flags = 0;
  plugin.Init(&flags);
  // Staves apart are selections of their own, each given to the command.
  for (EREGION region : regions) {
    session.document().SetSelection(region);
    plugin.Invoke(&region);
  }
  plugin.Terminate();
  if (!session.EndRun()) {
    std::cerr << "quavix-host: the plug-in broke the host's contract; nothing was written:\n";
    for (const std::string& violation : session.Violations()) std::cerr << "  " << violation << '\n';
    return support::kExitPlugin;
  }
  score.document = std::move(session.document());

  // The score and its report are one result: both land, or neither does.
  const WrittenScore written = WriteChanges(score, invoke.input);
  if (!invoke.dryRun) {
    support::OutputSet outputs;
    // Written in pieces, from the score's own text and the edits: a copy of
    // the whole score would be the run's largest allocation after the
    // parsed tree.
    if (IsMxlPath(invoke.output)) {
      outputs.AddFile(invoke.output, MxlBytes(invoke.input, written.Text()));
    } else {
      outputs.AddFile(invoke.output, [&written](const std::function<void(std::string_view)>& put) {
        written.bytes.WriteTo(put);
      });
    }
    report::StageReport(invoke.report, score, written, outputs);
    outputs.Commit();
  }
  if (!invoke.quiet) {
    std::ostream& out = invoke.output == "-" ? std::cerr : std::cout;
    PrintChangeLines(out, score, written, invoke.json, invoke.input);
    PrintScoreSummary(out, written, invoke.json, invoke.input, invoke.dryRun ? std::string() : invoke.output);
    if (!invoke.report.directory.empty() && !invoke.dryRun && !invoke.json)
      out << "report written to " << report::ReportPagePath(invoke.report) << '\n';
  }
  return support::kExitSuccess;
}

}  // namespace

void PrintWarnings(const musicxml::ImportedScore& score) {
  for (const std::string& warning : score.warnings) std::cerr << "quavix-host: warning: " << warning << '\n';
}

void DefineInvoke(CLI::App& command, Options& options) {
  InvokeOptions& invoke = options.invoke;
  invoke.plugin = options.defaultPlugin;
  command.add_option("--plugin", invoke.plugin,
                     "Plug-in module file (default: the Drop 2nds module beside this program)");
  CLI::Option* measures = command.add_option(
      "--measures", invoke.measures, "Measures A-B (or A) of the region, numbered as printed (default: all)");
  CLI::Option* measureIndex =
      command
          .add_option("--measure-index", invoke.measureIndex,
                      "Measures A-B (or A) of the region, counted from 1 (default: all)")
          ->check(RangeSyntax)
          ->excludes(measures);
  CLI::Option* startPosition =
      support::AddWholeNumberOption(command, "--start-pos", invoke.startPosition, 0, quavix::kEndOfMeasure,
                                    "Start position in the first measure, in EDU");
  CLI::Option* endPosition =
      support::AddWholeNumberOption(command, "--end-pos", invoke.endPosition, 0, quavix::kEndOfMeasure,
                                    "End position in the last measure, in EDU");
  command
      .add_option("--from", invoke.from,
                  "Start of the region: MEASURE:BEAT, the measure as printed, the beat from 1 (3:2.5, 3:5/2)")
      ->excludes(startPosition)
      ->excludes(measures)
      ->excludes(measureIndex);
  command.add_option("--to", invoke.to, "End of the region, MEASURE:BEAT; the beat is included")
      ->excludes(endPosition)
      ->excludes(measures)
      ->excludes(measureIndex);
  CLI::Option* parts =
      command.add_option("--parts", invoke.parts, "Parts of the region by name or id: NAME[,NAME...]");
  command
      .add_option("--staves", invoke.staves,
                  "Staves of the region: slots A-B or A, or PART:N (staff N of a part), separated by commas")
      ->excludes(parts);
  command.add_option("--hidden-layers", invoke.hiddenLayers, "Layers 1 to 4 that are hidden: L[,L...]")
      ->check([](const std::string& text) {
        return ReadLayers(text) ? std::string() : "expected layers 1 to 4 separated by commas, got " + text;
      });
  support::AddHex32Option(command, "--host-version", invoke.hostVersion,
                          "Host version for the handshake, hexadecimal (default 0F000200)");
  command
      .add_option("--answer", invoke.answer,
                  "What the user answers a message box that asks: yes or no (default no)")
      ->check(CLI::IsMember({"yes", "no"}));
  command.add_flag("--quiet", invoke.quiet, "Print nothing on success");
  command.add_flag("--json", invoke.json, "Print the changes and the summary as JSON lines");
  command.add_flag("--dry-run", invoke.dryRun, "Compute and print everything, write nothing");
  command.add_option("INPUT", invoke.inputs, "MusicXML scores and folders of them (- for standard input)")
      ->required();
  CLI::Option* output = command.add_option("-o,--output", invoke.output,
                                           "Where to write the one input's result (- for standard output)");
  AddBatchOptions(command, invoke, output);
  report::AddReportOptions(command, invoke.report);
  AddIsolationOptions(command, invoke.isolation);
}

// Supervised: the worker, this program started again, runs the command and
// stages its output; this process puts it in place once the worker ended
// as it said. With -o, one score as given; otherwise a batch.
support::ExitStatus RunInvoke(Options& options) {
  InvokeOptions& invoke = options.invoke;
  // A worker that serves several scores keeps the module loaded between
  // them, as a host keeps a plug-in loaded from one document to the next:
  // its globals last, and each score gets the calls a run of its own gets.
  // Any other worker unloads it within its score, also when it fails.
  std::unique_ptr<PluginModule> loaded;
  const auto here = [&invoke, &loaded] {
    struct Unload {
      std::unique_ptr<PluginModule>& loaded;
      ~Unload() {
        if (!ServesScores()) loaded.reset();
      }
    } unload{loaded};
    return RunInvokeHere(invoke, loaded);
  };
  if (invoke.output.empty()) return RunInvokeBatch(options, here);
  if (invoke.inputs.size() != 1) {
    std::cerr
        << "quavix-host: -o names the output of one input; for several, use --output-dir or --in-place\n";
    return support::kExitFailure;
  }
  invoke.input = invoke.inputs.front();
  ScoreJob job;
  job.output = invoke.dryRun ? std::string() : invoke.output;
  job.reportFolder = invoke.report.directory;
  job.json = invoke.json;
  return static_cast<support::ExitStatus>(RunInvokeIsolated(invoke.isolation, options.argc, options.argv,
                                                            invoke.input, invoke.output,
                                                            invoke.report.directory, job, here));
}

}  // namespace host::cli

// quavix-host invoke: a plug-in's command run on a score, and the score
// written back (with its report) whole or not at all.
#include <cstdio>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "host/api/ExportTable.h"
#include "host/cli/Commands.h"
#include "host/document/DocumentBuilder.h"
#include "host/document/Session.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/MxlArchive.h"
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

void PrintPitches(std::ostream& out, const std::vector<std::string>& pitches) {
  if (pitches.empty()) out << " rest";
  for (const std::string& pitch : pitches) out << ' ' << pitch;
}

void PrintChanges(std::ostream& out, const musicxml::WrittenScore& written, const std::string& output) {
  using musicxml::EntryChange;
  for (const EntryChange& change : written.changes) {
    out << "measure " << change.measure << ", staff " << change.staffId << ", layer " << change.layer + 1
        << ", position " << change.position << ":";
    if (change.kind == EntryChange::Kind::kAdded) {
      out << " (added)";
    } else {
      PrintPitches(out, change.before);
    }
    out << " ->";
    if (change.kind == EntryChange::Kind::kRemoved) {
      out << " (removed)";
    } else {
      PrintPitches(out, change.after);
    }
    out << '\n';
  }
  for (const std::string& change : written.recordChanges) out << change << '\n';
  out << written.changes.size() << (written.changes.size() == 1 ? " entry" : " entries")
      << " changed, written to " << (output == "-" ? "standard output" : output) << '\n';
}

// The command itself, in the worker process.
support::ExitStatus RunInvokeHere(InvokeOptions& invoke) {
  using namespace musicxml;
  ImportedScore score;
  ReadMusicXmlFile(invoke.input, score);
  PrintWarnings(score);
  Document& document = score.document;
  const auto [firstMeasure, lastMeasure] = ParseRange(invoke.measures, document.MeasureCount(), "measures");
  const auto [firstSlot, lastSlot] = ParseRange(invoke.staves, document.StaffCount(), "staves");
  const std::vector<int> hiddenLayers = ReadLayers(invoke.hiddenLayers).value_or(std::vector<int>{});
  for (const int layer : hiddenLayers) document.SetLayerShown(layer - 1, false);
  EREGION region =
      MakeRegion(firstSlot, firstMeasure, lastSlot, lastMeasure, invoke.startPosition, invoke.endPosition);
  document.SetSelection(region);
  invoke.report.region =
      report::DescribeRegion(region, document.MeasureCount(), document.StaffCount(), hiddenLayers);

  PluginModule plugin(invoke.plugin);
  // Nobody reads the log of calls here: a command's walk over every cell of
  // a large score would grow it without end.
  ExportTable::Instance().SetCallLogging(false);
  Session& session = Session::Current();
  session.Open(std::move(score.document));
  session.SetAnswerYes(invoke.answer == "yes");
  plugin.Version(invoke.hostVersion);
  std::uint32_t flags = 0;
  plugin.Init(&flags);
  plugin.Invoke(&region);
  plugin.Terminate();
  if (!session.EndRun()) {
    std::cerr << "quavix-host: the plug-in broke the host's contract; nothing was written:\n";
    for (const std::string& violation : session.Violations()) std::cerr << "  " << violation << '\n';
    return support::kExitPlugin;
  }
  score.document = std::move(session.document());

  // The score and its report are one result: both land, or neither does.
  const WrittenScore written = WriteChanges(score, invoke.input);
  support::OutputSet outputs;
  outputs.AddFile(invoke.output,
                  IsMxlPath(invoke.output) ? MxlBytes(invoke.input, written.text) : written.text);
  report::StageReport(invoke.report, score, written, outputs);
  outputs.Commit();
  if (!invoke.quiet) {
    std::ostream& out = invoke.output == "-" ? std::cerr : std::cout;
    PrintChanges(out, written, invoke.output);
    if (!invoke.report.directory.empty())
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
  command.add_option("--measures", invoke.measures, "Measures A-B of the region (default: all)")
      ->check(RangeSyntax);
  command.add_option("--staves", invoke.staves, "Staff slots A-B of the region (default: all)")
      ->check(RangeSyntax);
  support::AddWholeNumberOption(command, "--start-pos", invoke.startPosition, 0, quavix::kEndOfMeasure,
                                "Start position in the first measure, in EDU");
  support::AddWholeNumberOption(command, "--end-pos", invoke.endPosition, 0, quavix::kEndOfMeasure,
                                "End position in the last measure, in EDU");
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
  command.add_option("INPUT", invoke.input, "MusicXML score (- for standard input)")->required();
  command.add_option("-o,--output", invoke.output, "Where to write the result (- for standard output)")
      ->required();
  report::AddReportOptions(command, invoke.report);
  AddIsolationOptions(command, invoke.isolation);
}

// Supervised: the worker, this program started again, runs the command and
// stages its output; this process puts it in place once the worker ended
// as it said.
support::ExitStatus RunInvoke(Options& options) {
  InvokeOptions& invoke = options.invoke;
  return static_cast<support::ExitStatus>(RunInvokeIsolated(invoke.isolation, options.argc, options.argv,
                                                            invoke.output, invoke.report.directory,
                                                            [&invoke] { return RunInvokeHere(invoke); }));
}

}  // namespace host::cli

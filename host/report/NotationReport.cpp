#include "host/report/NotationReport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "host/plugin/PluginModule.h"
#include "host/report/ChangedNotes.h"
#include "host/report/ReportPage.h"
#include "interface/HostTypes.h"

namespace host::report {

namespace fs = std::filesystem;
using musicxml::EntryChange;
using musicxml::Fail;
using musicxml::ImportedScore;
using musicxml::WrittenScore;

std::string InstalledToolkit() {
#if defined(QX_VEROVIO_TOOLKIT)
  return QX_VEROVIO_TOOLKIT;
#else
  return "";
#endif
}

namespace {

// The report folder as a path with a file name ("out/report/" is
// "out/report").
fs::path FolderPath(const std::string& directory) {
  fs::path path = fs::path(directory).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  return path;
}

fs::path ParentOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Whether the page was written as a report: its head carries the mark.
bool IsReportPage(const fs::path& page) {
  std::ifstream in(page, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head.find(kGeneratorMark) != std::string::npos;
}

// A folder a report may be written to: none yet, an empty one, or one that
// holds an earlier report and nothing else, which is replaced.
bool MayReplace(const fs::path& folder, std::string& why) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) {
    if (!fs::is_directory(ParentOf(folder), error)) {
      why = "the folder it goes in, " + ParentOf(folder).string() + ", does not exist";
      return false;
    }
    return true;
  }
  if (!fs::is_directory(status)) {
    why = "it exists and is not a folder";
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name != kPageFileName && name != kToolkitFileName) {
      why = "it exists and holds other files than a report (" + name + "); name a new folder";
      return false;
    }
    if (name == kPageFileName && !IsReportPage(entry.path())) {
      why = "it exists and its " + name + " is not a report's; name a new folder";
      return false;
    }
  }
  if (error) {
    why = "it cannot be read: " + error.message();
    return false;
  }
  return true;
}

// A value as a shell would need it quoted to give it back.
std::string ShellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+@%") ==
          std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Given(const CLI::App& invoke, const std::string& name) {
  const CLI::Option* option = invoke.get_option_no_throw(name);
  return option != nullptr && option->count() > 0 ? option->results().back() : std::string();
}

// The command line as parsed, and the plug-in, files and region it names.
void Describe(const CLI::App& invoke, ReportOptions& options) {
  options.commandLine = "quavix-host " + invoke.get_name();
  std::string positional;
  for (const CLI::Option* option : invoke.get_options()) {
    if (option->count() == 0 || option->get_name() == "--help") continue;
    if (!option->nonpositional()) {
      for (const std::string& value : option->results()) positional += " " + ShellWord(value);
      continue;
    }
    const std::string name = option->get_name();
    if (option->get_expected_max() == 0) {  // a flag
      options.commandLine += " " + name;
      continue;
    }
    for (const std::string& value : option->results())
      options.commandLine += " " + name + " " + ShellWord(value);
  }
  options.commandLine += positional;

  options.plugin = Given(invoke, "--plugin");
  if (options.plugin.empty()) options.plugin = DefaultPluginPath();
  options.input = Given(invoke, "INPUT");
  options.output = Given(invoke, "-o");
  options.quiet =
      invoke.get_option_no_throw("--quiet") != nullptr && invoke.get_option("--quiet")->count() > 0;

  const std::string measures = Given(invoke, "--measures");
  const std::string staves = Given(invoke, "--staves");
  const std::string start = Given(invoke, "--start-pos");
  const std::string end = Given(invoke, "--end-pos");
  const std::string hidden = Given(invoke, "--hidden-layers");
  std::string region = measures.empty() ? "all measures" : "measures " + measures;
  region += staves.empty() ? ", all staves" : ", staves " + staves;
  const bool cutStart = !start.empty() && start != "0";
  const bool cutEnd = !end.empty() && end != std::to_string(quavix::kEndOfMeasure);
  if (cutStart) region += ", from position " + start + " of the first measure";
  if (cutEnd) region += std::string(cutStart ? "" : ",") + " to position " + end + " of the last";
  if (!hidden.empty()) region += "; layers " + hidden + " hidden";
  options.region = region;
}

void Prepare(const CLI::App& invoke, ReportOptions& options) {
  if (options.toolkit.empty()) options.toolkit = InstalledToolkit();
  std::error_code error;
  if (options.toolkit.empty() || !fs::is_regular_file(options.toolkit, error)) {
    throw CLI::ValidationError(
        "--verovio", "the engraver's toolkit file " +
                         (options.toolkit.empty() ? std::string("(none configured)") : options.toolkit) +
                         " was not found; scripts/install-deps installs it, or name it with --verovio");
  }
  std::string why;
  if (!MayReplace(FolderPath(options.directory), why))
    throw CLI::ValidationError("--report", "cannot write the report to " + options.directory + ": " + why);
  Describe(invoke, options);
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

std::string Pitches(const std::vector<std::string>& pitches) {
  if (pitches.empty()) return "rest";
  std::string text;
  for (const std::string& pitch : pitches) text += (text.empty() ? "" : " ") + pitch;
  return text;
}

std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A host measure, with the number the score gives it when that differs.
std::string MeasureLabel(const ExcerptMaker& maker, int measure) {
  const std::string number = maker.MeasureNumber(measure);
  if (number.empty() || number == std::to_string(measure)) return std::to_string(measure);
  return std::to_string(measure) + " (no. " + number + ")";
}

std::string SpanTitle(const ExcerptMaker& maker, const MeasureSpan& span) {
  std::string title = span.first == span.last
                          ? "Measure " + std::to_string(span.first)
                          : "Measures " + std::to_string(span.first) + "–" + std::to_string(span.last);
  const std::string first = maker.MeasureNumber(span.first), last = maker.MeasureNumber(span.last);
  if (first != std::to_string(span.first) || last != std::to_string(span.last)) {
    title += " (numbered " + first + (span.first == span.last ? "" : "–" + last) + ")";
  }
  return title;
}

std::string StaffLabel(const ImportedScore& score, int staffId) {
  std::string label = std::to_string(staffId);
  if (staffId < 1 || staffId > static_cast<int>(score.staves.size())) return label;
  const musicxml::StaffOrigin& staff = score.staves[static_cast<std::size_t>(staffId - 1)];
  std::string name = staff.partName.empty() ? "part " + std::to_string(staff.part + 1) : staff.partName;
  if (staff.partStaves > 1) name += ", staff " + std::to_string(staff.number);
  return label + " (" + name + ")";
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) Fail(path.string(), "cannot write the file");
}

// Writes the folder beside its place and renames it there, so that the
// place holds the earlier report or the new one, never a part of either.
void WriteFolder(const fs::path& folder, const std::string& page, const std::string& toolkit) {
  std::string why;
  if (!MayReplace(folder, why)) Fail(folder.string(), "cannot write the report: " + why);
  const fs::path parent = ParentOf(folder);
  const fs::path staging = parent / ("." + folder.filename().string() + ".partial");
  const fs::path earlier = parent / ("." + folder.filename().string() + ".old");
  std::error_code error;
  fs::remove_all(staging, error);
  try {
    if (!fs::create_directory(staging, error))
      Fail(staging.string(), "cannot make the folder: " + error.message());
    WriteFile(staging / kPageFileName, page);
    if (!fs::copy_file(toolkit, staging / kToolkitFileName, fs::copy_options::overwrite_existing, error))
      Fail(toolkit, "cannot copy the engraver's toolkit into the report: " + error.message());
    const bool replacing = fs::exists(folder);
    if (replacing) {
      fs::remove_all(earlier, error);
      fs::rename(folder, earlier, error);
      if (error) Fail(folder.string(), "cannot replace the earlier report: " + error.message());
    }
    fs::rename(staging, folder, error);
    if (error) {
      std::error_code ignored;
      if (replacing) fs::rename(earlier, folder, ignored);
      Fail(folder.string(), "cannot write the report: " + error.message());
    }
    if (replacing) fs::remove_all(earlier, error);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    throw;
  }
}

}  // namespace

void AddReportOptions(CLI::App& invoke, ReportOptions& options) {
  CLI::Option* report =
      invoke
          .add_option("--report", options.directory,
                      "Also write a before-and-after notation report into this folder (open DIR/index.html)")
          ->check([](const std::string& text) {
            return text.empty() ? std::string("a folder name") : std::string();
          });
  invoke
      .add_option("--verovio", options.toolkit,
                  "The engraver's toolkit file for the report (default: " +
                      (InstalledToolkit().empty() ? std::string("none") : InstalledToolkit()) + ")")
      ->needs(report);
  invoke
      .add_option("--max-excerpts", options.maxExcerpts,
                  "Engrave at most this many excerpts in the report (default 200)")
      ->check(CLI::NonNegativeNumber)
      ->needs(report);
  invoke.final_callback([&invoke, &options] {
    if (!options.directory.empty()) Prepare(invoke, options);
  });
}

void WriteReport(const ReportOptions& options, const ImportedScore& input, const WrittenScore& written) {
  if (options.directory.empty()) return;
  ImportedScore output;
  musicxml::ReadMusicXml(written.text, options.output.empty() ? "the written score" : options.output, output);
  WriteReport(options, input, written, output);
}

void WriteReport(const ReportOptions& options, const ImportedScore& input, const WrittenScore& written,
                 const ImportedScore& output) {
  if (options.directory.empty()) return;
  const std::vector<MarkedChange> marks = MarkChanges(input, output, written.changes);
  ExcerptMaker before(input.xml), after(output.xml);

  std::vector<int> changedMeasures;
  for (const EntryChange& change : written.changes) changedMeasures.push_back(change.measure);
  const std::vector<PlannedExcerpt> planned =
      PlanExcerpts(changedMeasures, before.MeasureCount(), options.plan);
  // The excerpt of each change, from 1; 0 when it is left out.
  std::vector<int> excerptOf(written.changes.size(), 0);
  std::vector<int> rowsIn(planned.size(), 0);
  for (std::size_t i = 0; i < written.changes.size(); ++i) {
    const int measure = written.changes[i].measure;
    for (std::size_t e = 0; e < planned.size(); ++e) {
      if (measure >= planned[e].changed.first && measure <= planned[e].changed.last) {
        ++rowsIn[e];
        if (e < static_cast<std::size_t>(std::max(0, options.maxExcerpts)))
          excerptOf[i] = static_cast<int>(e) + 1;
        break;
      }
    }
  }

  PageContent content;
  content.title = "Notation report: " + FileName(options.input);
  content.maxExcerpts = options.maxExcerpts;
  for (std::size_t e = 0; e < planned.size(); ++e) {
    if (e >= static_cast<std::size_t>(std::max(0, options.maxExcerpts))) {
      ++content.excerptsLeftOut;
      content.rowsLeftOut += rowsIn[e];
      continue;
    }
    NoteSet beforeNotes, afterNotes;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (excerptOf[i] != static_cast<int>(e) + 1) continue;
      for (const pugi::xml_node& note : marks[i].before) beforeNotes.insert(note.internal_object());
      for (const pugi::xml_node& note : marks[i].after) afterNotes.insert(note.internal_object());
    }
    PageExcerpt& excerpt = content.excerpts.emplace_back();
    excerpt.id = static_cast<int>(e) + 1;
    excerpt.title = SpanTitle(before, planned[e].shown);
    excerpt.changes = rowsIn[e];
    excerpt.before = before.Make(planned[e].shown, beforeNotes, kBeforeColour);
    excerpt.after = after.Make(planned[e].shown, afterNotes, kAfterColour);
  }

  std::vector<std::size_t> order(written.changes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const EntryChange& x = written.changes[a];
    const EntryChange& y = written.changes[b];
    return std::tie(x.measure, x.staffId, x.layer, x.position) <
           std::tie(y.measure, y.staffId, y.layer, y.position);
  });
  std::size_t added = 0, removed = 0;
  for (std::size_t i : order) {
    const EntryChange& change = written.changes[i];
    added += change.kind == EntryChange::Kind::kAdded ? 1 : 0;
    removed += change.kind == EntryChange::Kind::kRemoved ? 1 : 0;
    content.rows.push_back({MeasureLabel(before, change.measure), StaffLabel(input, change.staffId),
                            std::to_string(change.layer + 1), std::to_string(change.position),
                            change.kind == EntryChange::Kind::kAdded ? "(added)" : Pitches(change.before),
                            change.kind == EntryChange::Kind::kRemoved ? "(removed)" : Pitches(change.after),
                            excerptOf[i]});
  }
  content.otherChanges = written.recordChanges;

  const std::set<int> measures(changedMeasures.begin(), changedMeasures.end());
  std::string totals = Count(written.changes.size(), "entry", "entries") + " changed in " +
                       Count(measures.size(), "measure", "measures");
  if (added + removed > 0) {
    totals += " (" + std::to_string(written.changes.size() - added - removed) + " rewritten, " +
              std::to_string(added) + " added, " + std::to_string(removed) + " removed)";
  }
  if (!written.recordChanges.empty())
    totals += "; " + Count(written.recordChanges.size(), "other change", "other changes");
  std::string shown = Count(content.excerpts.size(), "excerpt", "excerpts") + " engraved";
  if (content.excerptsLeftOut > 0) shown += ", " + std::to_string(content.excerptsLeftOut) + " left out";
  content.facts = {
      {"Command", options.commandLine, true},
      {"Plug-in", options.plugin, true},
      {"Input", options.input, true},
      {"Output", options.output, true},
      {"Region", options.region, false},
      {"Changed", totals, false},
      {"Excerpts", shown, false},
  };

  const fs::path folder = FolderPath(options.directory);
  WriteFolder(folder, RenderPage(content), options.toolkit.empty() ? InstalledToolkit() : options.toolkit);
  if (!options.quiet) std::cout << "report written to " << (folder / kPageFileName).string() << '\n';
}

}  // namespace host::report

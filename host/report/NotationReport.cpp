/*
 * Builds the before-and-after notation report for an invoke. AddReportOptions registers the
 * options, and after parsing Prepare checks the toolkit file and the target folder, so a report
 * that cannot be made stops the command early. StageReport re-reads the written score and marks
 * changed notes in both scores. It then plans excerpts from the changed measures, engraves up to
 * maxExcerpts of them on each side with ExcerptMaker, and builds the sorted table of changed
 * entries and the facts list. Finally it stages the rendered page and the toolkit file as one
 * folder among the outputs. MayReplace runs both at parse time and again at staging time.
 */
#include "host/report/NotationReport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/musicxml/ScorePlaces.h"
#include "host/plugin/PluginModule.h"
#include "host/report/ChangedNotes.h"
#include "host/report/ReportPage.h"
#include "host/support/Escape.h"
#include "host/support/FileError.h"
#include "host/support/InputFile.h"
#include "host/support/NumberOptions.h"
#include "host/support/OutputFile.h"
#include "interface/HostTypes.h"

namespace host::report {

namespace fs = std::filesystem;
using musicxml::EntryChange;
using musicxml::Fail;
using musicxml::ImportedScore;
using musicxml::PitchNames;
using musicxml::WrittenScore;

// Empty means the build defined no QX_VEROVIO_TOOLKIT; Prepare, StageReport and the --verovio help
// text all treat empty as "none configured".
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
  // lexically_normal keeps a trailing separator as an empty file name, so "out/report/" stays
  // "out/report/" with no filename, and parent_path then yields "out/report".
  fs::path path = fs::path(directory).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  return path;
}

// A bare name such as "report" has an empty parent path; "." gives is_directory something to test.
fs::path ParentOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Whether the page was written as a report: its head carries the mark.
bool IsReportPage(const fs::path& page) {
  // Only the first 4096 characters are searched, which is enough because RenderPage writes
  // kGeneratorMark in the head after a few short fixed lines. A page that cannot be read counts as
  // not a report.
  try {
    const std::string text = support::ReadInputFile(page.string());
    return std::string_view(text).substr(0, 4096).find(kGeneratorMark) != std::string_view::npos;
  } catch (const support::FileError&) {
    return false;  // not a file at all
  }
}

// A folder a report may be written to: none yet, an empty one, or one that
// holds an earlier report and nothing else, which is replaced.
bool MayReplace(const fs::path& folder, std::string& why) {
  // The error_code overloads do not throw. A missing path gives a not-found status, so the first
  // branch accepts it when its parent is a folder.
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
  // Every entry must be the page or the toolkit file, and the page must carry the mark. This way
  // replacing the folder whole can only discard an earlier report. A folder holding only the
  // toolkit file is accepted.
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
  // An iterator that failed to open leaves the loop without entries; its error is reported here,
  // so an unreadable folder does not pass as an empty one.
  if (error) {
    why = "it cannot be read: " + error.message();
    return false;
  }
  return true;
}

// Gives the last value given for the option, or empty when it was not given or is not registered
// (get_option_no_throw returns null then).
std::string Given(const CLI::App& invoke, const std::string& name) {
  const CLI::Option* option = invoke.get_option_no_throw(name);
  return option != nullptr && option->count() > 0 ? option->results().back() : std::string();
}

// The command line as parsed, and the plug-in and files it names.
void Describe(const CLI::App& invoke, ReportOptions& options) {
  // Rebuilds the command line from the parsed results. Options come in registration order, one
  // name per value, with --help skipped. Flags appear by name alone, and positional values are
  // quoted and appended after all named options.
  options.commandLine = "quavix-host " + invoke.get_name();
  std::string positional;
  for (const CLI::Option* option : invoke.get_options()) {
    if (option->count() == 0 || option->get_name() == "--help") continue;
    if (!option->nonpositional()) {
      for (const std::string& value : option->results()) positional += " " + support::ShellQuote(value);
      continue;
    }
    const std::string name = option->get_name();
    // An option that expects at most zero values takes none, so only its name is written.
    if (option->get_expected_max() == 0) {  // a flag
      options.commandLine += " " + name;
      continue;
    }
    for (const std::string& value : option->results())
      options.commandLine += " " + name + " " + support::ShellQuote(value);
  }
  options.commandLine += positional;

  // The page names DefaultPluginPath when --plugin was not given.
  options.plugin = Given(invoke, "--plugin");
  if (options.plugin.empty()) options.plugin = DefaultPluginPath();
  options.input = Given(invoke, "INPUT");
  options.output = Given(invoke, "-o");
}

// Runs from the final callback, after all options are parsed. Describe must run before the last
// check because it is what fills options.output.
void Prepare(const CLI::App& invoke, ReportOptions& options) {
  if (options.toolkit.empty()) options.toolkit = InstalledToolkit();
  std::error_code error;
  // is_regular_file with an error code returns false on failure, so an unreadable toolkit path is
  // reported the same way as a missing one.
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
  // The report replaces its folder whole.
  if (!options.output.empty() && options.output != "-" &&
      support::LiesWithin(options.output, FolderPath(options.directory))) {
    throw CLI::ValidationError("--report", "the report folder " + options.directory +
                                               " would hold the score " + options.output +
                                               "; the report replaces its folder whole");
  }
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// Pitch names are joined with single spaces; an entry with none is shown as "rest".
std::string Pitches(const std::vector<std::string>& pitches) {
  if (pitches.empty()) return "rest";
  std::string text;
  for (const std::string& pitch : pitches) text += (text.empty() ? "" : " ") + pitch;
  return text;
}

std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A single measure uses MeasureLabel. A longer span shows printed numbers and adds the indexes
// when either end differs, e.g. indexes 13 to 16 printed as 12 to 15 give "Measures 12–15 (index
// 13–16)".
std::string SpanTitle(const ImportedScore& score, const MeasureSpan& span) {
  if (span.first == span.last) return "Measure " + musicxml::MeasureLabel(score, span.first);
  const std::string first = musicxml::PrintedMeasure(score, span.first),
                    last = musicxml::PrintedMeasure(score, span.last);
  std::string title = "Measures " + first + "–" + last;
  if (first != std::to_string(span.first) || last != std::to_string(span.last))
    title += " (index " + std::to_string(span.first) + "–" + std::to_string(span.last) + ")";
  return title;
}

// staffId counts from 1; an id outside score.staves is returned as the bare number. Otherwise the
// part is named, numbered from 1 when unnamed, e.g. staff 2 of the third, unnamed, two-staff part
// with id 5 gives "5 (part 3, staff 2)".
std::string StaffLabel(const ImportedScore& score, int staffId) {
  std::string label = std::to_string(staffId);
  if (staffId < 1 || staffId > static_cast<int>(score.staves.size())) return label;
  const musicxml::StaffOrigin& staff = score.staves[static_cast<std::size_t>(staffId - 1)];
  std::string name = staff.partName.empty() ? "part " + std::to_string(staff.part + 1) : staff.partName;
  if (staff.partStaves > 1) name += ", staff " + std::to_string(staff.number);
  return label + " (" + name + ")";
}

// Stages the folder with the page and the toolkit beside it; committed
// with the score, the place holds the earlier report or the new one, never
// a part of either.
void StageFolder(const std::string& directory, const std::string& page, const std::string& toolkit,
                 support::OutputSet& outputs) {
  // The folder is checked again because its contents may have changed since Prepare. The toolkit
  // file is read into memory and staged beside the page under kToolkitFileName, the name the
  // page's script tag loads.
  std::string why;
  if (!MayReplace(FolderPath(directory), why)) Fail(directory, "cannot write the report: " + why);
  support::StagedFolder& folder = outputs.AddFolder(FolderPath(directory).string());
  folder.WriteFile(kPageFileName, page);
  folder.WriteFile(kToolkitFileName, support::ReadInputFile(toolkit));
}

}  // namespace

// An empty directory means no report, so the check turns an explicit empty --report into an error.
// needs(report) makes --verovio and --max-excerpts errors without --report. The final callback
// keeps references, so invoke and options must outlive parsing.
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
  // 0 is allowed: no excerpt is engraved, but every changed entry is still listed in the table.
  support::AddWholeNumberOption(invoke, "--max-excerpts", options.maxExcerpts, 0, INT32_MAX,
                                "Engrave at most this many excerpts in the report (default 200)")
      ->needs(report);
  invoke.final_callback([&invoke, &options] {
    if (!options.directory.empty()) Prepare(invoke, options);
  });
}

// Measures use printed numbers and staves use slot numbers. A range covering all of them reads
// "all measures"; one item reads e.g. "staff 2". With both positions set the text reads "..., from
// position 480 of the first measure to position 960 of the last", because the comma is dropped
// when the start is cut. Hidden layers are comma-joined, as in "; layers 2,3 hidden".
std::string DescribeRegion(const EREGION& region, const ImportedScore& score,
                           const std::vector<int>& hiddenLayers) {
  const int measureCount = score.document.MeasureCount(), staffCount = score.document.StaffCount();
  const auto span = [](const char* many, const char* one, int first, int last, int count, const auto& label) {
    if (first == 1 && last == count) return std::string("all ") + many;
    if (first == last) return std::string(one) + " " + label(first);
    return std::string(many) + " " + label(first) + "-" + label(last);
  };
  const auto printed = [&score](int measure) { return musicxml::PrintedMeasure(score, measure); };
  const auto number = [](int slot) { return std::to_string(slot); };
  std::string text =
      span("measures", "measure", region.startMeasure, region.endMeasure, measureCount, printed) + ", " +
      span("staves", "staff", region.startSlot, region.endSlot, staffCount, number);
  const bool cutStart = region.startPosition > 0;
  if (cutStart) text += ", from position " + std::to_string(region.startPosition) + " of the first measure";
  if (region.endPosition != quavix::kEndOfMeasure) {
    text += std::string(cutStart ? "" : ",") + " to position " + std::to_string(region.endPosition) +
            " of the last";
  }
  if (!hiddenLayers.empty()) {
    std::string layers;
    for (const int layer : hiddenLayers) layers += (layers.empty() ? "" : ",") + std::to_string(layer);
    text += std::string("; ") + (hiddenLayers.size() == 1 ? "layer " : "layers ") + layers + " hidden";
  }
  return text;
}

void StageReport(const ReportOptions& options, const ImportedScore& input, const WrittenScore& written,
                 support::OutputSet& outputs) {
  // The written text is parsed again so the after-side notes are nodes of a document that matches
  // what was written. The name is used only in messages.
  if (options.directory.empty()) return;
  ImportedScore output;
  musicxml::ReadMusicXml(written.Text(), options.output.empty() ? "the written score" : options.output,
                         output);
  // The loops below index marks and written.changes with the same i, so marks must line up with
  // the changes one to one.
  const std::vector<MarkedChange> marks = MarkChanges(input, output, written.changes);
  // The plan uses the input's measure count for both sides.
  ExcerptMaker before(input.xml), after(output.xml);

  std::vector<int> changedMeasures;
  for (const EntryChange& change : written.changes) changedMeasures.push_back(change.measure);
  const std::vector<PlannedExcerpt> planned =
      PlanExcerpts(changedMeasures, before.MeasureCount(), options.plan);
  // The excerpt of each change, from 1; 0 when it is left out.
  std::vector<int> excerptOf(written.changes.size(), 0);
  // Each change goes to the first planned excerpt whose changed span holds its measure. rowsIn
  // counts changes even in excerpts past maxExcerpts, so the left-out totals are right. With
  // maxExcerpts 2, a change in the third excerpt raises rowsIn[2] but keeps excerptOf at 0.
  // std::max guards a negative limit.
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
  // Excerpts past the limit only add to the left-out counts. The others gather the notes of their
  // own changes by node identity, per side, and call Make in planned order, which is the
  // first-measure order ExcerptMaker requires.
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
    excerpt.title = SpanTitle(input, planned[e].shown);
    excerpt.changes = rowsIn[e];
    excerpt.before = before.Make(planned[e].shown, beforeNotes, kBeforeColour);
    excerpt.after = after.Make(planned[e].shown, afterNotes, kAfterColour);
  }

  // Sorting indexes rather than changes keeps excerptOf[i] with its change. The stable sort keeps
  // entries with equal measure, staff, layer and position in written order.
  std::vector<std::size_t> order(written.changes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const EntryChange& x = written.changes[a];
    const EntryChange& y = written.changes[b];
    return std::tie(x.measure, x.staffId, x.layer, x.position) <
           std::tie(y.measure, y.staffId, y.layer, y.position);
  });
  // Rewritten entries are the rest: 5 changes with 1 added and 1 removed give "(3 rewritten, 1
  // added, 1 removed)".
  std::size_t added = 0, removed = 0;
  for (std::size_t i : order) {
    const EntryChange& change = written.changes[i];
    added += change.kind == EntryChange::Kind::kAdded ? 1 : 0;
    removed += change.kind == EntryChange::Kind::kRemoved ? 1 : 0;
    content.rows.push_back(
        {musicxml::MeasureLabel(input, change.measure), StaffLabel(input, change.staffId),
         std::to_string(change.layer + 1), std::to_string(change.position),
         change.kind == EntryChange::Kind::kAdded ? "(added)" : Pitches(PitchNames(change.before)),
         change.kind == EntryChange::Kind::kRemoved ? "(removed)" : Pitches(PitchNames(change.after)),
         excerptOf[i]});
  }
  content.otherChanges = written.recordChanges;

  // The set counts each changed measure once, however many entries it holds.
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
  // The third field asks the page to set the value in code type.
  content.facts = {
      {"Command", options.commandLine, true},
      {"Plug-in", options.plugin, true},
      {"Input", options.input, true},
      {"Output", options.output, true},
      {"Region", options.region, false},
      {"Changed", totals, false},
      {"Excerpts", shown, false},
  };

  // StageReport may be called without Prepare having filled the toolkit, hence the same fallback
  // here.
  StageFolder(options.directory, RenderPage(content),
              options.toolkit.empty() ? InstalledToolkit() : options.toolkit, outputs);
}

// Uses the same normalisation as staging, so the path named to the user is where the page goes.
std::string ReportPagePath(const ReportOptions& options) {
  return (FolderPath(options.directory) / kPageFileName).string();
}

}  // namespace host::report

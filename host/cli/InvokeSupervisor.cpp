#include "host/cli/InvokeSupervisor.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "host/cli/ChangeLines.h"
#include "host/isolation/Supervisor.h"
#include "host/isolation/Verdict.h"
#include "host/isolation/WorkerChannel.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/plugin/PluginModule.h"
#include "host/support/Escape.h"
#include "host/support/ExitStatus.h"
#include "host/support/FileError.h"
#include "host/support/InputFile.h"
#include "host/support/NumberOptions.h"
#include "host/support/OutputFile.h"
#include "host/support/SignalCleanup.h"

#if defined(_WIN32)
#include <process.h>
#define QX_GETPID _getpid
#else
#include <unistd.h>
#define QX_GETPID ::getpid
#endif

namespace host::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kExitUsage = support::kExitFailure;
constexpr int kExitPlugin = support::kExitPlugin;

// Where the worker is told to write: the variables name the staged output
// and report folder.
constexpr const char* kStagedOutputVariable = "QUAVIX_STAGED_OUTPUT";
constexpr const char* kStagedReportVariable = "QUAVIX_STAGED_REPORT";
// The score a worker of a batch reads.
constexpr const char* kWorkerInputVariable = "QUAVIX_WORKER_INPUT";

// What the plug-in may write to each of its output streams before the rest
// is dropped.
constexpr std::size_t kMaxPluginOutput = 1 << 20;

// Whether this worker serves one score after another.
bool servingScores = false;

// The variable's value, taken out of the environment.
std::string TakeVariable(const char* name) {
  const char* value = std::getenv(name);
  const std::string text = value != nullptr ? value : "";
#if defined(_WIN32)
  ::_putenv((std::string(name) + "=").c_str());
#else
  ::unsetenv(name);
#endif
  return text;
}

// A report folder as a path with a file name ("out/report/" is
// "out/report"), as the report writer names it.
fs::path FolderPath(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  return path;
}

// A hidden folder in `folder`, for the worker to write an output into
// under the output's own name: beside the place it replaces, on the same
// file system, so that it is renamed there.
fs::path StagingFolder(const fs::path& folder, const char* what) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000;
  return folder /
         (".quavix-" + std::string(what) + "-" + std::to_string(QX_GETPID()) + "-" + std::to_string(stamp));
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty() || from == to) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The worker: runs the command in this process, its summary kept for the
// supervisor to print, and reports how it ended.
int RunWorker(std::string& input, std::string& output, std::string& reportFolder,
              const std::function<int()>& invoke) {
  isolation::WorkerChannel& channel = isolation::WorkerChannel::Open();
  isolation::PrepareWorker(channel);
  if (std::string given = TakeVariable(kWorkerInputVariable); !given.empty()) input = std::move(given);
  output = TakeVariable(kStagedOutputVariable);
  const std::string stagedReport = TakeVariable(kStagedReportVariable);
  if (!reportFolder.empty()) reportFolder = stagedReport;

  std::ostringstream summary;
  std::streambuf* const console = std::cout.rdbuf(summary.rdbuf());
  int status = 0;
  std::string message;
  try {
    status = invoke();
  } catch (const PluginError& error) {
    status = kExitPlugin;
    message = error.what();
  } catch (const musicxml::MusicXmlError& error) {
    status = kExitUsage;
    message = error.what();
  } catch (const CLI::ValidationError& error) {
    status = kExitUsage;
    message = error.what();
  } catch (const std::exception& error) {
    channel.Line("host-error", error.what());
    status = kExitUsage;
  }
  std::cout.rdbuf(console);
  channel.Lines("out", summary.str());
  if (!message.empty()) channel.Line("message", message);
  return channel.Exit(status);
}

// The text with a staged path named as the user knows it, as written
// and as a JSON string holds it.
void NameStaged(std::string& text, const std::string& staged, const std::string& name) {
  ReplaceAll(text, staged, name);
  const auto inner = [](const std::string& path) {
    const std::string quoted = support::JsonString(path);
    return quoted.substr(1, quoted.size() - 2);
  };
  ReplaceAll(text, inner(staged), inner(name));
}

}  // namespace

int SuperviseScore(const IsolationOptions& options, int argc, char** argv, const ScoreJob& job,
                   ScoreStreams& streams, isolation::ServingWorker* serving) {
  const std::string& output = job.output;
  const std::string& reportFolder = job.reportFolder;
  std::ostream& err = streams.err;
  isolation::WorkerSpec spec;
  spec.program = isolation::OwnProgramPath();
  if (spec.program.empty())
    throw isolation::HostError("cannot find this program's own file to start its worker");
  spec.arguments.assign(argv, argv + argc);
  spec.arguments[0] = spec.program;
  spec.limits = {options.timeoutSeconds, options.memoryLimitMiB << 20};
  spec.output = {kMaxPluginOutput, streams.pluginOut};
  spec.error = {kMaxPluginOutput, streams.pluginErr};

  // Refused before anything runs when nothing may be written there; a
  // place written through (standard output, a device, a FIFO) gets the
  // worker's file from a staging folder among the temporary files, as does
  // a dry run, which writes nothing.
  const bool dryRun = output.empty();
  const support::OutputTarget target = dryRun ? support::OutputTarget{} : support::ResolveOutputFile(output);
  const bool replaced = !dryRun && target.kind == support::OutputTarget::Kind::kReplace;
  const fs::path outputPath(dryRun ? "score" : output);
  const fs::path outputStaging =
      StagingFolder(replaced ? target.path.parent_path() : fs::temp_directory_path(), "output");
  const fs::path stagedOutput = outputStaging / outputPath.filename();
  fs::path reportStaging, stagedReport;
  std::error_code error;
  // A folder that cannot be written in is the user's to mend, as with any
  // output; nothing runs.
  if (!fs::create_directory(outputStaging, error)) {
    err << "quavix-host: " << (dryRun ? outputStaging.parent_path().string() : output)
        << ": cannot write in its folder: " << error.message() << '\n';
    return kExitUsage;
  }
  // The worker's results go beside its output: invoke needs no folder for
  // temporary files, and makes and removes one folder fewer.
  isolation::Supervisor supervisor(outputStaging.string());
  // The supervisor removes the staging folders when it goes, and when a
  // signal comes while the worker runs; before and after that, the
  // signal handler does (and forgets them before the supervisor goes).
  struct Forget {
    std::vector<fs::path> folders;
    ~Forget() {
      for (const fs::path& folder : folders) support::DontRemoveTreeOnSignal(folder);
    }
  } forget{{outputStaging}};
  support::RemoveOnSignal(outputStaging);
  if (!reportFolder.empty()) {
    const fs::path folder = FolderPath(reportFolder);
    reportStaging = StagingFolder(folder.parent_path(), "report");
    stagedReport = reportStaging / folder.filename();
    supervisor.RemoveWhenDone(reportStaging.string());
    if (!fs::create_directory(reportStaging, error)) {
      err << "quavix-host: " << reportFolder << ": cannot write in its folder: " << error.message() << '\n';
      return kExitUsage;
    }
    forget.folders.push_back(reportStaging);
    support::RemoveOnSignal(reportStaging);
  }
  spec.environment = {{kStagedOutputVariable, dryRun ? std::string() : stagedOutput.string()},
                      {kStagedReportVariable, stagedReport.string()}};
  if (!job.input.empty()) spec.environment.emplace_back(kWorkerInputVariable, job.input);

  const isolation::WorkerEnd end = serving != nullptr ? supervisor.Run(spec, *serving) : supervisor.Run(spec);
  for (const fs::path& folder : forget.folders) support::RemoveTreeOnSignal(folder);
  const isolation::Verdict verdict = isolation::Judge(end, spec.limits);
  // A worker serves the next score only after one that went well: after
  // anything else its state is not to be trusted.
  if (serving != nullptr && (verdict.fault != isolation::Verdict::Fault::kNone || verdict.exitStatus != 0))
    serving->End();
  // What the plug-in printed, when it was kept rather than passed on.
  if (streams.pluginOut == nullptr) err << end.output;
  if (streams.pluginErr == nullptr) err << end.error;
  for (const auto& [bytes, stream] :
       {std::pair{end.outputBytes, "standard output"}, {end.errorBytes, "standard error"}}) {
    if (bytes > kMaxPluginOutput) {
      err << "quavix-host: " << bytes - kMaxPluginOutput << " more bytes the worker wrote to " << stream
          << " were left out\n";
    }
  }
  if (verdict.fault == isolation::Verdict::Fault::kHostError) {
    err << "quavix-host: host error (the host's own trouble, not the plug-in's): " << verdict.text << '\n';
    return kExitUsage;
  }
  if (verdict.fault != isolation::Verdict::Fault::kNone) {
    err << "quavix-host: " << verdict.text << "; nothing was written\n";
    return kExitPlugin;
  }

  std::string summary, message;
  isolation::ForEachResult(end.results, [&](std::string_view word, std::string_view text) {
    if (word == "out") summary.append(text).append("\n");
    if (word == "message") message = std::string(text);
  });
  if (verdict.exitStatus != 0) {
    if (!message.empty()) err << "quavix-host: " << message << '\n';
    return verdict.exitStatus;
  }
  if (!dryRun) {
    support::OutputSet outputs;
    // The original stays beside its replacement, both in place or neither.
    if (!job.backup.empty()) outputs.AddFile(job.backup, support::ReadInputFile(job.input));
    outputs.AdoptFile(output, stagedOutput);
    if (!reportFolder.empty()) outputs.AdoptFolder(FolderPath(reportFolder).string(), stagedReport);
    outputs.Commit();
  }
  // The summary names the places the worker wrote to.
  if (!dryRun) NameStaged(summary, stagedOutput.string(), output == "-" ? "standard output" : output);
  if (!reportFolder.empty()) NameStaged(summary, stagedReport.string(), FolderPath(reportFolder).string());
  streams.out << summary << std::flush;
  return 0;
}

void AddIsolationOptions(CLI::App& invoke, IsolationOptions& options) {
  support::AddDecimalOption(
      invoke, "--timeout", options.timeoutSeconds, 0.1, 86400.0,
      "Time limit of the plug-in's run in seconds (default 60): reading, the command, writing");
  support::AddWholeNumberOption(
      invoke, "--memory-limit", options.memoryLimitMiB, std::uint64_t{0}, std::uint64_t{1} << 30,
      "Memory limit of the process that runs the plug-in, in MiB (default 2048; 0: none)");
}

std::optional<int> RunInvokeWorker(std::string& input, std::string& output, std::string& reportFolder,
                                   const std::function<int()>& invoke) {
  if (!isolation::WorkerChannel::Supervised()) return std::nullopt;
  isolation::ServedJobs* const jobs = isolation::ServedJobs::Open();
  if (jobs == nullptr) return RunWorker(input, output, reportFolder, invoke);
  // One score after another, each as a worker of its own would run it.
  servingScores = true;
  const std::string givenInput = input, givenReport = reportFolder;
  while (jobs->Next()) {
    input = givenInput;
    reportFolder = givenReport;
    jobs->Done(RunWorker(input, output, reportFolder, invoke));
  }
  return 0;
}

bool ServesScores() { return servingScores; }

int RunInvokeIsolated(const IsolationOptions& options, int argc, char** argv, std::string& input,
                      std::string& output, std::string& reportFolder, const ScoreJob& job,
                      const std::function<int()>& invoke) {
  try {
    if (const std::optional<int> status = RunInvokeWorker(input, output, reportFolder, invoke))
      return *status;
    // With the score on standard output, what the plug-in prints goes to
    // standard error, as the summary does.
    const bool toStandardOutput = job.output == "-";
    std::ostream& out = toStandardOutput ? std::cerr : std::cout;
    if (!job.json) {
      ScoreStreams streams{out, std::cerr, toStandardOutput ? stderr : stdout, stderr};
      return SuperviseScore(options, argc, argv, job, streams);
    }
    // As JSON, a score that failed has its line too, with the first message.
    std::ostringstream messages;
    ScoreStreams streams{out, messages, toStandardOutput ? stderr : stdout, stderr};
    int status = kExitUsage;
    try {
      status = SuperviseScore(options, argc, argv, job, streams);
    } catch (const support::FileError& error) {
      messages << "quavix-host: " << error.what() << '\n';
    }
    std::cerr << messages.str() << std::flush;
    if (status != 0) PrintScoreFailure(out, input, status, messages.str());
    return status;
  } catch (const isolation::HostError& error) {
    std::cerr << "quavix-host: host error (the host's own trouble, not the plug-in's): " << error.what()
              << '\n';
    return kExitUsage;
  }
}

}  // namespace host::cli

/*
 * Runs a validation. Validate picks the tests up to the level and, run after run, starts each one
 * as this program's hidden validate-test command under an isolation::Supervisor. ReadTestOutcome
 * turns what the worker reported, and how it ended, into a TestResult. Text lines are written as
 * each test ends, the total or the JSON at the end, and the JUnit file last. A module that does
 * not load, or any host error, ends the runs, and the rest of that run is recorded as skipped.
 */
#include "host/validate/Validator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string_view>

#include "host/isolation/Verdict.h"
#include "host/support/Escape.h"
#include "host/support/ExitStatus.h"
#include "host/support/FileError.h"
#include "host/support/OutputFile.h"
#include "host/support/Terminal.h"
#include "host/validate/PluginTest.h"

#if defined(_WIN32)
#include <process.h>
#define QX_GETPID _getpid
#else
#include <unistd.h>
#define QX_GETPID ::getpid
#endif

namespace host::validate {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a test process's output: its standard output is the
// plug-in's own; of standard error the beginning holds what went wrong.
constexpr std::size_t kMaxTestOutput = 64 << 10;
constexpr std::size_t kMaxTestError = 64 << 10;
// Only 4 KiB of the 64 KiB kept of each stream goes into a result: the first of standard output,
// the last of standard error.
constexpr std::size_t kMaxOutputExcerpt = 4 << 10;

using support::kClearLine;

std::string FormatSeconds(double seconds) {
  char text[32];
  // %g gives the shortest form, so the default timeout reads 10, not 10.000000.
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::string Tail(const std::string& text, std::size_t limit) {
  // Keeps the last limit characters behind "...", so a 5000-character text at limit 4096 becomes
  // 4099 characters.
  return text.size() <= limit ? text : "..." + text.substr(text.size() - limit);
}

std::uint64_t SeedFromClock() {
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Small enough to read back exactly from any JSON reader.
  return (now ^ (now >> 29) ^ static_cast<std::uint64_t>(QX_GETPID()) * 0x9E3779B1u) % 2147483647u + 1;
}

std::string Head(const std::string& text, std::size_t limit) {
  return text.size() <= limit ? text : text.substr(0, limit) + "...";
}

// The finding for how a test process ended, when that was not as it said.
FindingKind KindOf(isolation::Verdict::Fault fault) {
  using Fault = isolation::Verdict::Fault;
  switch (fault) {
    case Fault::kHang:
      return FindingKind::kHang;
    case Fault::kMemory:
      return FindingKind::kMemory;
    case Fault::kSanitizer:
      return FindingKind::kSanitizer;
    case Fault::kLeftProcesses:
      return FindingKind::kLeftProcesses;
    case Fault::kHostError:
      return FindingKind::kHostError;
    case Fault::kNone:
    case Fault::kCrash:
      break;
  }
  return FindingKind::kCrash;
}

}  // namespace

void ReadTestOutcome(const isolation::WorkerEnd& end, const isolation::Limits& limits, TestResult& test) {
  // Pairs come in the worker's order; unknown words are ignored, and document, region, fault and
  // skip keep the last value given.
  isolation::ForEachResult(end.results, [&test](std::string_view word, std::string_view value) {
    const std::string text(value);
    if (word == "document") {
      test.document = text;
    } else if (word == "region") {
      test.region = text;
    } else if (word == "fault") {
      test.fault = text;
    } else if (word == "note") {
      test.notes.push_back(text);
    } else if (word == "warning") {
      // A test that reads the menu twice warns once.
      if (std::find(test.warnings.begin(), test.warnings.end(), text) == test.warnings.end())
        test.warnings.push_back(text);
    } else if (word == "skip") {
      test.skipReason = text;
    } else if (word == "finding") {
      // A finding reads "kind: text", such as "outside region: ..."; one without the separator or
      // with an unknown kind name is dropped.
      const std::size_t colon = text.find(": ");
      FindingKind kind = FindingKind::kCrash;
      if (colon != std::string::npos && FindingKindNamed(text.substr(0, colon), kind)) {
        test.findings.push_back({kind, text.substr(colon + 2)});
      }
    }
  });

  // The same finding many times over (a frame freed twice in every cell) is
  // one line with its count.
  std::vector<Finding> merged;
  std::vector<int> times;
  // The linear search keeps first-seen order: three findings of the same kind and text become one
  // ending in " (3 times)".
  for (const Finding& finding : test.findings) {
    const std::size_t at =
        static_cast<std::size_t>(std::find(merged.begin(), merged.end(), finding) - merged.begin());
    if (at == merged.size()) {
      merged.push_back(finding);
      times.push_back(0);
    }
    ++times[at];
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (times[i] > 1) merged[i].text += " (" + std::to_string(times[i]) + " times)";
  }
  test.findings = std::move(merged);

  // The verdict is added after merging, so it is never folded into the plug-in's reported
  // findings.
  const isolation::Verdict verdict = isolation::Judge(end, limits);
  if (verdict.fault != isolation::Verdict::Fault::kNone)
    test.findings.push_back({KindOf(verdict.fault), verdict.text});
  // Left-behind processes are reported even when the verdict names another fault, but not twice
  // when the verdict already is kLeftProcesses.
  if (end.processesLeft > 0 && verdict.fault != isolation::Verdict::Fault::kLeftProcesses) {
    test.findings.push_back(
        {FindingKind::kLeftProcesses, "the plug-in left " + std::to_string(end.processesLeft) +
                                          (end.processesLeft == 1 ? " process" : " processes") + " running"});
  }
  // A host error outranks findings and findings outrank a skip: a test that gave a skip reason and
  // a finding fails.
  if (verdict.fault == isolation::Verdict::Fault::kHostError) {
    test.outcome = TestResult::Outcome::kError;
  } else if (!test.findings.empty()) {
    test.outcome = TestResult::Outcome::kFail;
  } else if (!test.skipReason.empty()) {
    test.outcome = TestResult::Outcome::kSkip;
  } else {
    test.outcome = TestResult::Outcome::kPass;
  }
  test.output = Head(end.output, kMaxOutputExcerpt);  // escaped as each report writes it
  test.errorOutput = Tail(end.error, kMaxOutputExcerpt);
  test.outputBytes = end.outputBytes;
  test.errorBytes = end.errorBytes;
}

int Validate(const Options& options, std::ostream& out, std::ostream& err) {
  RunSummary summary;
  summary.plugin = options.pluginPath;
  summary.level = options.level;
  summary.seed = options.seed.value_or(SeedFromClock());
  summary.timeout = options.timeout;
  const std::string absolutePlugin = std::filesystem::absolute(options.pluginPath).string();
  const bool progress = support::StandardErrorIsTerminal();
  const Clock::time_point start = Clock::now();
  const auto elapsed = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  std::vector<const PluginTest*> tests;
  for (const PluginTest* test : PluginTest::All()) {
    // Levels are cumulative: level 3 runs every test of levels 1, 2 and 3.
    if (test->level() <= options.level) tests.push_back(test);
  }
  if (!options.json) {
    out << "validate " << options.pluginPath << ": level " << options.level << ", seed " << summary.seed
        << ", ";
    if (options.seconds > 0) {
      out << "runs for " << FormatSeconds(options.seconds) << " s";
    } else {
      out << options.runs << (options.runs == 1 ? " run" : " runs");
    }
    out << ", " << tests.size() << " tests a run, " << FormatSeconds(options.timeout) << " s a test\n"
        << std::flush;
  }

  isolation::Supervisor supervisor;
  isolation::WorkerSpec spec;
  spec.program = options.program;
  // MiB to bytes: the default 2048 gives 2147483648; 0 stays 0, meaning no limit.
  spec.limits = {options.timeout, options.memoryLimitMiB << 20};
  spec.output.limit = kMaxTestOutput;
  spec.error.limit = kMaxTestError;
  bool loads = true, hostTrouble = false;
  for (int run = 1; loads && !hostTrouble; ++run) {
    // With --time the first run always starts and later ones only while time remains; a run that
    // starts before the limit still runs all its tests.
    if (options.seconds > 0 ? run > 1 && elapsed() >= options.seconds : run > options.runs) break;
    // Runs take consecutive seeds: with first seed 100, run 3 uses 102.
    const std::uint64_t seed = summary.seed + static_cast<std::uint64_t>(run - 1);
    summary.runs = run;
    for (const PluginTest* info : tests) {
      TestResult test;
      test.name = info->name();
      test.level = info->level();
      test.run = run;
      test.seed = seed;
      // The replay reruns every test of this test's level once with this run's seed, naming
      // --timeout only when it differs from the default.
      test.replay =
          "quavix-host validate --plugin " + support::ShellQuote(options.pluginPath) + " --level " +
          std::to_string(info->level()) + " --seed " + std::to_string(seed) + " --runs 1" +
          (options.timeout != Options{}.timeout ? " --timeout " + FormatSeconds(options.timeout) : "");
      // Once a run is stopped, the rest of its tests still appear, as skipped with the reason.
      if (!loads || hostTrouble) {
        test.outcome = TestResult::Outcome::kSkip;
        test.skipReason = hostTrouble ? "the host's own trouble stopped the run" : "the module does not load";
      } else {
        if (progress) {
          err << kClearLine << '[' << summary.tests.size() + 1;
          // The total is known only for a fixed run count: 17 tests and 3 runs show /51.
          if (options.seconds <= 0) err << '/' << tests.size() * static_cast<std::size_t>(options.runs);
          err << "] " << info->name() << ", seed " << seed << std::flush;
        }
        // The worker is this program's validate-test command, given the absolute module path, the
        // seed and one test.
        spec.arguments = {options.program, "validate-test",      "--plugin", absolutePlugin,
                          "--seed",        std::to_string(seed), "--test",   info->name()};
        try {
          const isolation::WorkerEnd end = supervisor.Run(spec);
          test.seconds = end.seconds;
          ReadTestOutcome(end, spec.limits, test);
        } catch (const isolation::HostError& error) {
          test.outcome = TestResult::Outcome::kError;
          test.findings.push_back({FindingKind::kHostError, error.what()});
        }
        if (progress) err << kClearLine << std::flush;
        // Any error result stops everything: the rest of this run is skipped and no further run
        // starts.
        hostTrouble = test.outcome == TestResult::Outcome::kError;
        // Nothing else can run when the module does not load at all.
        if (test.name == std::string("load")) {
          // Only the test named load decides whether the module loads; any kLoad finding there
          // stops the remaining tests.
          for (const Finding& finding : test.findings) loads = loads && finding.kind != FindingKind::kLoad;
        }
      }
      // Only failed tests keep a replay command.
      if (test.outcome != TestResult::Outcome::kFail) test.replay.clear();
      // Text lines are flushed as each test ends; JSON waits for the summary so that it stays one
      // document.
      if (!options.json) {
        WriteTestLines(test, out);
        out << std::flush;
      }
      summary.tests.push_back(std::move(test));
    }
  }
  summary.seconds = elapsed();

  if (options.json) {
    WriteJson(summary, out);
  } else {
    WriteTotalLine(summary, out);
  }
  out << std::flush;
  if (!options.junitPath.empty()) {
    std::ostringstream junit;
    WriteJUnit(summary, junit);
    try {
      support::WriteFileWhole(options.junitPath, junit.str());
    } catch (const support::FileError& error) {
      err << "quavix-host: cannot write the JUnit report: " << error.what() << '\n';
      // A report that cannot be written outranks both host trouble and failed tests in the exit
      // status.
      return support::kExitFailure;
    }
  }
  if (hostTrouble) {
    err << "quavix-host: validate stopped: the host's own trouble, not the plug-in's (see the host error "
           "above)\n";
    return support::kExitFailure;
  }
  // Skipped tests do not fail the run; only a kFail does.
  return summary.Count(TestResult::Outcome::kFail) > 0 ? support::kExitTestFailed : support::kExitSuccess;
}

}  // namespace host::validate

// quavix-host validate: runs a plug-in through the tests of a level, each in
// a process of its own, run after run with seeds that follow the first.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/isolation/Supervisor.h"
#include "host/validate/Results.h"

namespace host::validate {

inline constexpr int kMaxLevel = 5;

struct Options {
  std::string pluginPath;
  int level = kMaxLevel;
  std::optional<std::uint64_t> seed;  // none: one from the clock, printed
  int runs = 1;
  double seconds = 0;   // > 0: runs until this much time has passed, instead of a number of runs
  double timeout = 10;  // a test's time limit
  std::uint64_t memoryLimitMiB = 2048;  // a test process's memory limit; 0: none
  bool json = false;                    // the report as JSON on standard output, instead of text lines
  std::string junitPath;                // also as JUnit XML to this file
  std::string program;                  // the program that runs a test: this one
};

// Runs the tests and reports them; the process exit status: kExitSuccess
// when every test passed or was skipped, kExitTestFailed when one failed,
// kExitFailure when the report could not be written or the host's own
// trouble stopped the run. Throws isolation::HostError when no test can
// run at all.
int Validate(const Options& options, std::ostream& out, std::ostream& err);

// Reads what a test process reported (PluginTest.h) and the way it ended
// into the test's result.
void ReadTestOutcome(const isolation::WorkerEnd& end, const isolation::Limits& limits, TestResult& test);

}  // namespace host::validate

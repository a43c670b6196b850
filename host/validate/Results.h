// What the validator found, test by test, and the three ways it reports it:
// text lines, JSON and JUnit XML.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace host::validate {

// What a finding is about. The plug-in's: what its entry points answered,
// the host's contract, the notes outside its region, and how its test
// process ended. The host's own trouble is not the plug-in's: it ends the
// run (exit status 2).
enum class FindingKind {
  kLoad,
  kHandshake,
  kInit,
  kMenu,
  kRegion,
  kReload,
  kContract,
  kOutsideRegion,
  kCrash,
  kSanitizer,
  kHang,
  kMemory,
  kLeftProcesses,
  kHostError,
};
// "outside region", "left processes", "host error", ...
const char* FindingKindName(FindingKind kind);
// The kind of that name; false when there is none.
bool FindingKindNamed(const std::string& name, FindingKind& kind);

struct Finding {
  FindingKind kind;
  std::string text;
  bool operator==(const Finding&) const = default;
};

struct TestResult {
  // kError: the host's own trouble kept the test from running.
  enum class Outcome { kPass, kFail, kSkip, kError };
  std::string name;
  int level = 0;
  int run = 0;  // 1-based
  std::uint64_t seed = 0;
  Outcome outcome = Outcome::kPass;
  double seconds = 0;
  std::vector<Finding> findings;
  std::vector<std::string> notes;
  // What the host tolerates but the plug-in's developer should mend (a menu
  // text cut by its field); shown under the test whatever its outcome.
  std::vector<std::string> warnings;
  std::string document, region, fault;  // empty when the test has none
  std::string skipReason;
  std::string output;       // the beginning of what the test process wrote on standard output
  std::string errorOutput;  // the end of the test process's standard error
  std::uint64_t outputBytes = 0, errorBytes = 0;  // how much it wrote on each
  std::string replay;                             // the command that runs the test's run again
};

struct RunSummary {
  std::string plugin;
  int level = 0;
  std::uint64_t seed = 0;
  int runs = 0;
  double timeout = 0;
  double seconds = 0;
  std::vector<TestResult> tests;
  int Count(TestResult::Outcome outcome) const;
};

const char* OutcomeName(TestResult::Outcome outcome);  // "pass", "FAIL", "skip", "ERROR"
// One line for the test, with its warnings below it, and its findings and
// what reproduces them below a failed one.
void WriteTestLines(const TestResult& test, std::ostream& out);
// "validate: 17 tests, 16 passed, 1 failed, 0 skipped in 2.1 s" (and the
// host errors, when there was one)
void WriteTotalLine(const RunSummary& summary, std::ostream& out);
void WriteJson(const RunSummary& summary, std::ostream& out);
void WriteJUnit(const RunSummary& summary, std::ostream& out);

}  // namespace host::validate

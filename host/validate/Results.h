// What the validator found, test by test, and the three ways it reports it:
// text lines, JSON and JUnit XML.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace host::validate {

struct Finding {
  std::string kind;  // crash, hang, sanitizer, contract, outside region, menu, ...
  std::string text;
};

struct TestResult {
  enum class Outcome { kPass, kFail, kSkip };
  std::string name;
  int level = 0;
  int run = 0;  // 1-based
  std::uint64_t seed = 0;
  Outcome outcome = Outcome::kPass;
  double seconds = 0;
  std::vector<Finding> findings;
  std::vector<std::string> notes;
  std::string document, region, fault;  // empty when the test has none
  std::string skipReason;
  std::string errorOutput;  // the end of the test process's standard error
  std::string replay;       // the command that runs the test's run again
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

const char* OutcomeName(TestResult::Outcome outcome);  // "pass", "FAIL", "skip"
// One line for the test, with its findings and what reproduces them below
// a failed one.
void WriteTestLines(const TestResult& test, std::ostream& out);
// "validate: 17 tests, 16 passed, 1 failed, 0 skipped in 2.1 s"
void WriteTotalLine(const RunSummary& summary, std::ostream& out);
void WriteJson(const RunSummary& summary, std::ostream& out);
void WriteJUnit(const RunSummary& summary, std::ostream& out);

}  // namespace host::validate

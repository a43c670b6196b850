// The validator's tests, and how one runs inside its own process. Each
// test reports on standard output in lines that begin with kReportPrefix:
//
//   document TEXT    the document the plug-in is given
//   region TEXT      the region it is given
//   fault TEXT       the fault the host injects
//   finding KIND: TEXT
//   note TEXT
//   skip TEXT        the test does not apply (nothing else found)
//   done             the test ran to its end
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace host::validate {

inline constexpr const char* kReportPrefix = "qx-validate ";

struct TestInfo {
  const char* name;
  int level;  // the lowest level that runs it
};

// Every test in the order a run takes them.
const std::vector<TestInfo>& Tests();
const TestInfo* FindTest(const std::string& name);

// Runs one test of one run (the run's seed) in this process. Returns the
// process's exit status: 0 when the test ran to its end, whatever it found.
int RunTest(const std::string& pluginPath, const std::string& testName, std::uint64_t seed, std::ostream& out);

}  // namespace host::validate

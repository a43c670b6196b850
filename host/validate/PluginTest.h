// One validator test is one declaration: its name, the lowest level that
// runs it, and its body, which runs inside a test process of its own and
// reports what it finds. Declared at namespace scope, a test registers
// itself; a run takes the tests in the order they are declared.
//
//   const PluginTest kLoad{"load", 1, [](TestContext& test) { ... }};
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/validate/Results.h"

namespace host::isolation {
class WorkerChannel;
}

namespace host::validate {

// What a test body is given, and where it reports: the test process's
// results channel, in lines the validator reads back (ReadTestOutcome).
class TestContext {
 public:
  TestContext(std::string pluginPath, std::string testName, std::uint64_t seed,
              isolation::WorkerChannel& channel)
      : pluginPath_(std::move(pluginPath)), testName_(std::move(testName)), seed_(seed), channel_(channel) {}

  const std::string& pluginPath() const { return pluginPath_; }
  const std::string& testName() const { return testName_; }
  std::uint64_t seed() const { return seed_; }

  void Find(FindingKind kind, const std::string& text);
  void Note(const std::string& text);
  void Warn(const std::string& text);      // tolerated, but for the developer to mend
  void Document(const std::string& text);  // the document the plug-in is given
  void Region(const std::string& text);    // and the region
  void Fault(const std::string& text);     // the fault the host injects
  void Skip(const std::string& reason);    // the test does not apply

 private:
  std::string pluginPath_, testName_;
  std::uint64_t seed_;
  isolation::WorkerChannel& channel_;
};

class PluginTest {
 public:
  using Body = std::function<void(TestContext&)>;
  PluginTest(const char* name, int level, Body body);
  PluginTest(const PluginTest&) = delete;
  PluginTest& operator=(const PluginTest&) = delete;

  const char* name() const { return name_; }
  int level() const { return level_; }
  void Run(TestContext& context) const { body_(context); }

  // Every test in the order a run takes them.
  static const std::vector<const PluginTest*>& All();
  static const PluginTest* Find(const std::string& name);

 private:
  const char* name_;
  int level_;
  Body body_;
};

// Runs one test of one run (the run's seed) in this process, reporting on
// the channel; the host's own trouble is reported as such. Returns the
// process's exit status: 0 when the test ran to its end, whatever it found.
int RunTest(const std::string& pluginPath, const std::string& testName, std::uint64_t seed,
            isolation::WorkerChannel& channel);

}  // namespace host::validate

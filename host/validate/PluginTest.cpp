/*
 * Holds the process-wide list of tests that each PluginTest adds itself to when constructed, finds
 * a test by name, and runs one test in the current process. TestContext's report methods each
 * write one tagged line to the worker channel. RunTest resets the session and export table first,
 * then runs the test body. A PluginError becomes a crash finding, and any other standard exception
 * is reported as the host's own error.
 */
#include "host/validate/PluginTest.h"

#include <cstring>
#include <exception>
#include <new>

#include "host/api/ExportTable.h"
#include "host/document/Session.h"
#include "host/isolation/WorkerChannel.h"
#include "host/plugin/PluginModule.h"

namespace host::validate {
namespace {

// A function-local static is built on first use, so tests constructed at namespace scope in other
// files can register whatever order files are initialised in. The list keeps construction order.
std::vector<const PluginTest*>& Registry() {
  static std::vector<const PluginTest*> tests;
  return tests;
}

}  // namespace

// The finding line carries the kind's name, then the text.
void TestContext::Find(FindingKind kind, const std::string& text) {
  channel_.Line("finding", std::string(FindingKindName(kind)) + ": " + text);
}
void TestContext::Note(const std::string& text) { channel_.Line("note", text); }
void TestContext::Warn(const std::string& text) { channel_.Line("warning", text); }
void TestContext::Document(const std::string& text) { channel_.Line("document", text); }
void TestContext::Region(const std::string& text) { channel_.Line("region", text); }
void TestContext::Fault(const std::string& text) { channel_.Line("fault", text); }
void TestContext::Skip(const std::string& reason) { channel_.Line("skip", reason); }

PluginTest::PluginTest(const char* name, int level, Body body)
    : name_(name), level_(level), body_(std::move(body)) {
  // Only a pointer is kept, so each test object must outlive any use of the list. Copying is
  // deleted so the pointer cannot be left naming a copy.
  Registry().push_back(this);
}

const std::vector<const PluginTest*>& PluginTest::All() { return Registry(); }

// A linear search; with duplicate names the first registered test wins, and an unknown name gives
// nullptr.
const PluginTest* PluginTest::Find(const std::string& name) {
  for (const PluginTest* test : Registry()) {
    if (name == test->name()) return test;
  }
  return nullptr;
}

int RunTest(const std::string& pluginPath, const std::string& testName, std::uint64_t seed,
            isolation::WorkerChannel& channel) {
  TestContext context(pluginPath, testName, seed, channel);
  const PluginTest* test = PluginTest::Find(testName);
  if (test == nullptr) {
    channel.Line("host-error", "no test named " + testName);
    return channel.Exit(0);
  }
  // Both are reset before the body so nothing from earlier in this process carries into the test.
  Session::Current().Reset();
  ExportTable::Instance().Reset();
  ExportTable::Instance().SetCallLogging(false);
  try {
    test->Run(context);
  } catch (const PluginError& error) {  // an exception out of an entry point: the test ends here
    context.Find(FindingKind::kCrash, error.what());
  } catch (const std::exception& error) {
    channel.Line("host-error",
                 std::string("the test ") + testName + " failed in the host's own code: " + error.what());
  }
  return channel.Exit(0);
}

}  // namespace host::validate

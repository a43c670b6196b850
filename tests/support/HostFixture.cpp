/*
 * Implements the test platform and the host fixture. Each platform hook first records its call:
 * the module name, the procedure name or the window call. It then answers from the test's settings
 * or falls through to the substitute host. SetUp resets the session, the module's globals and the
 * export table, and only then installs the platform. TearDown checks the run, uninstalls the
 * platform and resets the same state again, so no test sees another's leftovers.
 */
#include "support/HostFixture.h"

#include "host/api/HostApi.h"
#include "host/document/Session.h"

namespace qxtest {

QuavixModuleHandle TestPlatform::HandleFor(const std::string& programName) {
  // Any distinct non-null value serves; it is only compared, never used.
  static std::map<std::string, int> tokens;
  // std::map never moves its elements, so each name keeps one address for the life of the program,
  // and a program name yields the same handle in every test.
  return reinterpret_cast<QuavixModuleHandle>(&tokens[programName]);
}

QuavixModuleHandle TestPlatform::FindLoadedModule(const char* moduleName) {
  moduleLookups.emplace_back(moduleName);
  for (const auto& program : loadedPrograms) {
    // Names match only exactly, case included, so "quavix.exe" would not find "QUAVIX.EXE".
    if (program == moduleName) return HandleFor(program);
  }
  return nullptr;
}

void* TestPlatform::FindProc(QuavixModuleHandle module, const char* procName) {
  // Counted before the null check, so lookups on a module that was never found still show in
  // procLookups.
  ++procLookups[procName];
  if (module == nullptr) return nullptr;
  auto it = overrides.find(procName);
  // A test's own function wins over the export table's entry of the same name.
  if (it != overrides.end()) return it->second;
  return host::ExportTable::Instance().Find(procName);
}

int TestPlatform::ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  windowCalls.push_back({"MessageBoxA", owner, static_cast<int>(style), text ? text : "", caption ? caption : ""});
  // With an answer set, the substitute host's box is never called.
  if (messageBoxAnswer.has_value()) return *messageBoxAnswer;
  return host::api::ShowMessageBox(owner, text, caption, style);
}

void* TestPlatform::FindDialogItem(void* dialog, int item) {
  // The result is a distinct pointer for each dialog and item pair, for example dialog plus 12 for
  // item 12. Tests can match it against later ShowWindow calls without any real window.
  windowCalls.push_back({"GetDlgItem", dialog, item, "", ""});
  // The item's window: an address derived from the dialog and the item.
  return static_cast<char*>(dialog) + item;
}

int TestPlatform::ShowWindowItem(void* window, int command) {
  windowCalls.push_back({"ShowWindow", window, command, "", ""});
  return 1;
}

void HostTest::SetUp() {
  SessionTest::SetUp();
  ResetModuleState();
  host::ExportTable::Instance().Reset();
  InstallPlatformHooks(&platform);
}

void HostTest::TearDown() {
  host::Session& session = host::Session::Current();
  // EndRun is checked while the hooks are still installed; a failure prints the session's
  // violations.
  EXPECT_TRUE(session.EndRun()) << ::testing::PrintToString(session.Violations());
  InstallPlatformHooks(nullptr);
  ResetModuleState();
  host::ExportTable::Instance().Reset();
  SessionTest::TearDown();
}

}  // namespace qxtest

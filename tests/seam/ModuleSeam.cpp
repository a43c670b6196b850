/*
 * Connects the module's platform calls to whatever hook object a test has installed, and puts the
 * module's load-time globals back to their start values. Each platform function forwards to the
 * installed hooks. With none installed, it returns nullptr or 0 and does nothing else.
 */
#include "seam/ModuleSeam.h"

#include "pdk/binding/HostBinding.h"
#include "pdk/binding/HostModule.h"
#include "pdk/edits/HostEdits.h"
#include "pdk/frames/FrameServices.h"
#include "pdk/platform/Platform.h"

namespace qxtest {
namespace {
// Not owned: whoever installs the hooks keeps them alive until nullptr is installed again, as
// HostTest::TearDown does.
PlatformHooks* g_hooks = nullptr;
}

void InstallPlatformHooks(PlatformHooks* hooks) { g_hooks = hooks; }

void ResetModuleState() {
  // Clears every binding cell and the cached host module, so the next lookup starts from nothing
  // instead of from an earlier test's handles.
  for (auto& cell : pdk::binding::g_bindingCells) cell = pdk::binding::BindingCell{};
  pdk::binding::g_hostModule = {nullptr, false};
  // The version, counters, flag and edit depths return to what a freshly loaded module starts
  // with.
  RunningQuavixVersion = quavix::kInterfaceVersion;
  LoadedTGFCounter = 0;
  CanAddNoteRecordToRests = true;
  QuavixEditDepth = 0;
  MassEditDepth = 0;
}

}  // namespace qxtest

// The platform layer as the module's code sees it in the unit tests.
namespace pdk::platform {

using qxtest::g_hooks;

QuavixModuleHandle FindLoadedModule(const char* moduleName) {
  return g_hooks ? g_hooks->FindLoadedModule(moduleName) : nullptr;
}

void* FindProc(QuavixModuleHandle module, const char* procName) {
  return g_hooks ? g_hooks->FindProc(module, procName) : nullptr;
}

int ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  return g_hooks ? g_hooks->ShowMessageBox(owner, text, caption, style) : 0;
}

void* FindDialogItem(void* dialog, int item) {
  return g_hooks ? g_hooks->FindDialogItem(dialog, item) : nullptr;
}

int ShowWindowItem(void* window, int command) {
  return g_hooks ? g_hooks->ShowWindowItem(window, command) : 0;
}

}  // namespace pdk::platform

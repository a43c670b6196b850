#include <windows.h>

#include "pdk/platform/Platform.h"

namespace pdk::platform {
namespace {

// A window-system function as the host program serves it, else the window
// system's own. A headless host exports its own message box and window
// calls, so that a module running in it never opens a window or waits for a
// user.
template <typename Function>
Function HostOrSystem(const char* name, Function system) {
  void* own = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(nullptr), name));
  return own != nullptr ? reinterpret_cast<Function>(own) : system;
}

}  // namespace

QuavixModuleHandle FindLoadedModule(const char* moduleName) { return ::GetModuleHandleA(moduleName); }

void* FindProc(QuavixModuleHandle module, const char* procName) {
  return reinterpret_cast<void*>(::GetProcAddress(module, procName));
}

int ShowMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  static const auto messageBox = HostOrSystem("MessageBoxA", &::MessageBoxA);
  return messageBox(static_cast<HWND>(owner), text, caption, style);
}

void* FindDialogItem(void* dialog, int item) {
  static const auto getDlgItem = HostOrSystem("GetDlgItem", &::GetDlgItem);
  return getDlgItem(static_cast<HWND>(dialog), item);
}

int ShowWindowItem(void* window, int command) {
  static const auto showWindow = HostOrSystem("ShowWindow", &::ShowWindow);
  return showWindow(static_cast<HWND>(window), command);
}

}  // namespace pdk::platform

/*
 * Wraps the host's message boxes, its menu command and its redraw. Each alert fills in a default
 * caption and a window style; the other calls pass straight to host functions.
 */
#include "framework/ui/FCUI.h"

#include "interface/HostRecords.h"
#include "interface/WindowSystem.h"
#include "pdk/binding/HostFunctions.h"
#include "pdk/platform/Platform.h"

namespace {
constexpr QxLong kRefreshMenuItem = 12106;
}  // namespace

// A null caption takes the default caption.
int FCUI::Alert(const char* text, const char* caption, const char* defaultCaption, unsigned style) {
  return pdk::platform::ShowMessageBox(window_, text, caption != nullptr ? caption : defaultCaption, style);
}

int FCUI::AlertError(const char* text, const char* caption) {
  return Alert(text, caption, "Error", quavix::window::kIconError);
}

int FCUI::AlertYesNo(const char* text, const char* caption) {
  // Yes maps to 0, No to 1, and any other answer to 2.
  switch (Alert(text, caption, "Error", quavix::window::kYesNo)) {
    case quavix::window::kAnswerYes:
      return 0;
    case quavix::window::kAnswerNo:
      return 1;
    default:
      return 2;
  }
}

int FCUI::AlertNeutral(const char* text, const char* caption) {
  return Alert(text, caption, "", quavix::window::kOk);
}

int FCUI::AlertInfo(const char* text, const char* caption) {
  return Alert(text, caption, "Information", quavix::window::kIconInformation);
}

bool FCUI::MenuCommand(MENU_COMMANDS command) {
  // Only the refresh command is supported; any other command returns false without calling the
  // host.
  if (command != MENUCOMMAND_REFRESHDOCUMENT) return false;
  return FX_ExecuteMenuItem(kRefreshMenuItem, quavix::kInterfaceVersion) != 0;
}

void FCUI::RedrawDocument() {
  QxLong scratch = 0;
  EREGION selection{};
  EREGION whole{};
  // The whole region is redrawn, not the selection. If the regions cannot be read, nothing is
  // redrawn.
  if (FX_GetCurERegions(&scratch, &selection, &whole, quavix::kInterfaceVersion) == 0) return;
  FX_RedrawMusic(&whole, quavix::kInterfaceVersion);
}

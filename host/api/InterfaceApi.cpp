// The user interface of a headless host: message boxes and alerts are
// written out and logged, a box that asks gets the session's answer, menu
// commands and redraws are logged and counted. There are no windows.
#include <cstring>
#include <ostream>
#include <string>

#include "host/api/HostApi.h"
#include "host/document/Session.h"
#include "interface/WindowSystem.h"

namespace host::api {
namespace {

namespace w = quavix::window;

// Names the buttons part of a style for the output line; an unknown set gives null, and
// ShowMessageBox then prints the raw number instead.
const char* ButtonsName(std::uint32_t buttons) {
  switch (buttons) {
    case w::kOk:
      return "OK";
    case w::kOkCancel:
      return "OK/Cancel";
    case w::kAbortRetryIgnore:
      return "Abort/Retry/Ignore";
    case w::kYesNoCancel:
      return "Yes/No/Cancel";
    case w::kYesNo:
      return "Yes/No";
    case w::kRetryCancel:
      return "Retry/Cancel";
    case w::kCancelTryContinue:
      return "Cancel/Try Again/Continue";
    default:
      return nullptr;
  }
}

// Names the icon bits of a style; for no icon or an unknown one it gives null, and the output line
// then names no icon.
const char* IconName(std::uint32_t icon) {
  switch (icon) {
    case w::kIconError:
      return "error icon";
    case w::kIconQuestion:
      return "question icon";
    case w::kIconWarning:
      return "warning icon";
    case w::kIconInformation:
      return "information icon";
    default:
      return nullptr;
  }
}

// Any value without a case, including the kNoBox that Answer gives for unknown buttons, prints as
// "not shown".
const char* AnswerName(int answer) {
  switch (answer) {
    case w::kAnswerOk:
      return "OK";
    case w::kAnswerCancel:
      return "Cancel";
    case w::kAnswerAbort:
      return "Abort";
    case w::kAnswerRetry:
      return "Retry";
    case w::kAnswerYes:
      return "Yes";
    case w::kAnswerNo:
      return "No";
    case w::kAnswerContinue:
      return "Continue";
    default:
      return "not shown";
  }
}

// The button the headless user presses: the box's affirmative one for yes,
// the one that declines for no. An unknown set of buttons shows no box.
int Answer(std::uint32_t buttons, bool yes) {
  // For example, Abort/Retry/Ignore answers Retry for yes and Abort for no; Ignore is never
  // chosen, and an OK box answers OK either way.
  switch (buttons) {
    case w::kOk:
      return w::kAnswerOk;
    case w::kOkCancel:
      return yes ? w::kAnswerOk : w::kAnswerCancel;
    case w::kAbortRetryIgnore:
      return yes ? w::kAnswerRetry : w::kAnswerAbort;
    case w::kYesNoCancel:
    case w::kYesNo:
      return yes ? w::kAnswerYes : w::kAnswerNo;
    case w::kRetryCancel:
      return yes ? w::kAnswerRetry : w::kAnswerCancel;
    case w::kCancelTryContinue:
      return yes ? w::kAnswerContinue : w::kAnswerCancel;
    default:
      return w::kNoBox;
  }
}

// A null text becomes the empty string, so neither the stream nor the log record is given a null
// pointer.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

int QXAPI ShowMessageBox(void* owner, const char* text, const char* caption, std::uint32_t style) {
  Session& session = Session::Current();
  // Buttons and icon are separate bit fields of one style, masked apart here and at the icon line
  // below.
  const std::uint32_t buttons = style & w::kButtonsMask;
  const int answer = Answer(buttons, session.AnswersYes());
  // Without a caption the window system titles a box "Error".
  const std::string title = caption != nullptr ? caption : "Error";
  std::ostream& out = session.MessageOutput();
  // For example, caption "Save", a Yes/No style with the question icon and a yes session print:
  // message box "Save" [Yes/No, question icon]: text -> Yes.
  out << "message box \"" << title << "\" [";
  if (const char* name = ButtonsName(buttons)) {
    out << name;
  } else {
    out << "unknown buttons " << buttons;
  }
  if (const char* icon = IconName(style & w::kIconMask)) out << ", " << icon;
  out << "]: " << Text(text) << " -> " << AnswerName(answer) << std::endl;

  // The log keeps the whole style rather than only its buttons, the owner as passed, and the same
  // answer the call returns.
  Session::InterfaceCall call;
  call.function = "MessageBoxA";
  call.text = Text(text);
  call.caption = title;
  call.value = style;
  call.window = owner;
  call.result = answer;
  session.LogInterfaceCall(std::move(call));
  return answer;
}

// With no windows, the item number is only logged and null is returned, so a module always finds
// the item missing.
void* QXAPI FindDialogItem(void* dialog, int item) {
  Session::InterfaceCall call;
  call.function = "GetDlgItem";
  call.window = dialog;
  call.value = static_cast<std::uint32_t>(item);
  Session::Current().LogInterfaceCall(std::move(call));
  return nullptr;
}

int QXAPI ShowWindowItem(void* window, int command) {
  Session::InterfaceCall call;
  call.function = "ShowWindow";
  call.window = window;
  call.value = static_cast<std::uint32_t>(command);
  Session::Current().LogInterfaceCall(std::move(call));
  return 0;
}

// The three leading words are ignored; each alert is written out, logged with result 1 and answers
// 1.
std::int32_t QXAPI AlertMessage(std::int32_t, std::uint32_t, std::int32_t, const char* text, std::uint32_t) {
  Session& session = Session::Current();
  session.MessageOutput() << "alert: " << Text(text) << std::endl;
  Session::InterfaceCall call;
  call.function = "FX_AlertMessage";
  call.text = Text(text);
  call.result = 1;
  session.LogInterfaceCall(std::move(call));
  return 1;
}

std::int32_t QXAPI ExecuteMenuItem(std::int32_t command, std::uint32_t) {
  Session& session = Session::Current();
  Session::InterfaceCall call;
  call.function = "FX_ExecuteMenuItem";
  call.value = static_cast<std::uint32_t>(command);
  // Only the refresh command with an open document counts a redraw and logs the whole document as
  // its region; otherwise the record's result is left as constructed and returned.
  if (command == kRefreshMenuCommand && session.HasDocument()) {
    call.region = session.document().WholeDocument();
    session.CountRedraw();
    call.result = 1;
  }
  // The result is read before the record is moved into the log.
  const std::int32_t result = call.result;
  session.LogInterfaceCall(std::move(call));
  return result;
}

std::int32_t QXAPI RedrawMusic(EREGION* region, std::uint32_t) {
  Session& session = Session::Current();
  Session::InterfaceCall call;
  call.function = "FX_RedrawMusic";
  if (region != nullptr && session.HasDocument()) {
    // The region is copied by bytes into the record, so the log keeps it after the module's block
    // changes; a null region or no document counts no redraw.
    std::memcpy(&call.region, region, sizeof call.region);
    session.CountRedraw();
    call.result = 1;
  }
  const std::int32_t result = call.result;
  session.LogInterfaceCall(std::move(call));
  return result;
}

}  // namespace host::api

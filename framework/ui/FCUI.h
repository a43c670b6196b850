// The framework's user-interface services: message boxes owned by a window,
// one host menu command, and a redraw of the whole document.
#pragma once

class FCUI {
 public:
  // The menu commands MenuCommand can run.
  enum MENU_COMMANDS {
    MENUCOMMAND_REFRESHDOCUMENT = 0,  // the host's menu command 12106
  };

  // The window that owns the message boxes; none by default, and then the
  // boxes have no owner.
  explicit FCUI(void* ownerWindow = nullptr) : window_(ownerWindow) {}

  void* GetWindowHandle() const { return window_; }

  // Each alert shows the text in a message box; a null caption selects the
  // alert's default caption.
  // An error icon, caption "Error"; the box's result.
  int AlertError(const char* text, const char* caption);
  // Yes and No buttons, caption "Error"; 0 for yes, 1 for no, 2 when the box
  // was closed otherwise (or could not be shown).
  int AlertYesNo(const char* text, const char* caption);
  // An OK button without icon, caption "" (empty); the box's result.
  int AlertNeutral(const char* text, const char* caption);
  // An information icon, caption "Information"; the box's result.
  int AlertInfo(const char* text, const char* caption);

  // Runs the command through the host; false for a command the host did not
  // run, and for every value but the first, which never reach the host.
  bool MenuCommand(MENU_COMMANDS command);

  // Asks the host to redraw the whole document; nothing when the host cannot
  // say what the whole document is.
  void RedrawDocument();

 private:
  int Alert(const char* text, const char* caption, const char* defaultCaption, unsigned style);

  void* window_;
};

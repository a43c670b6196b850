// Temporary files and folders that must not outlive the program: when
// SIGINT or SIGTERM (and, where they exist, SIGHUP and SIGPIPE) ends it, or
// a crash, a handler removes every one still registered, with
// async-signal-safe calls only, and then lets the signal end the program as
// it would have.
#pragma once

#include <filesystem>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace host::support {

// Registers a path to remove on a signal; the first registration installs
// the handlers (not over a signal the program was started with ignored).
// Files are removed first, then folders, so a temporary folder registered
// with the files in it goes too.
void RemoveOnSignal(const std::filesystem::path& path);
// Forgets a path: it was renamed into place, or removed already.
void DontRemoveOnSignal(const std::filesystem::path& path);
// Registers a folder with everything in it now (what is added later is
// not removed, and keeps the folder), and forgets them again.
void RemoveTreeOnSignal(const std::filesystem::path& folder);
void DontRemoveTreeOnSignal(const std::filesystem::path& folder);

// Holds those signals back while it lives (they arrive when it ends), so
// that a run of renames that must land together is never cut in the middle.
// Does nothing on Windows, which has no way to hold a signal back.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#if !defined(_WIN32)
  sigset_t saved_;  // the mask before
#endif
};

}  // namespace host::support

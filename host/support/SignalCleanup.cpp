#include "host/support/SignalCleanup.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <wchar.h>
#else
#include <unistd.h>
#endif

namespace host::support {

namespace {

using NativeChar = std::filesystem::path::value_type;

// Fixed slots a handler can walk without allocating or locking: a command
// keeps a handful of temporaries at a time. A path that finds no free slot
// is still removed on failure, only not on a signal.
constexpr std::size_t kSlots = 64;
std::atomic<NativeChar*> g_registered[kSlots];

// Signals that end the program from outside, which a commit holds back, and
// the faults of a crash, after which the temporaries go too.
#if defined(_WIN32)
constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGILL, SIGFPE};
int RemoveFile(const NativeChar* path) { return _wunlink(path); }
int RemoveFolder(const NativeChar* path) { return _wrmdir(path); }
NativeChar* Duplicate(const NativeChar* path) { return _wcsdup(path); }
bool Same(const NativeChar* a, const NativeChar* b) { return std::wcscmp(a, b) == 0; }
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
int RemoveFile(const NativeChar* path) { return ::unlink(path); }
int RemoveFolder(const NativeChar* path) { return ::rmdir(path); }
NativeChar* Duplicate(const NativeChar* path) { return ::strdup(path); }
bool Same(const NativeChar* a, const NativeChar* b) { return std::strcmp(a, b) == 0; }
#endif

extern "C" void RemoveRegisteredAndResignal(int signal) {
  // Files first: a folder can be removed only once it is empty.
  for (std::atomic<NativeChar*>& slot : g_registered) {
    NativeChar* path = slot.load();
    if (path != nullptr && RemoveFile(path) == 0) slot.store(nullptr);
  }
  // Folders inside folders: a few rounds, each removing those emptied by
  // the one before.
  for (int round = 0; round < 8; ++round) {
    bool removed = false;
    for (std::atomic<NativeChar*>& slot : g_registered) {
      NativeChar* path = slot.load();
      if (path != nullptr && RemoveFolder(path) == 0) {
        slot.store(nullptr);
        removed = true;
      }
    }
    if (!removed) break;
  }
  // The handler was reset to the default on entry (SA_RESETHAND; Windows
  // always does): raised again, the signal ends the program as it would
  // have without us.
#if defined(_WIN32)
  std::signal(signal, SIG_DFL);
#endif
  std::raise(signal);
}

void InstallHandler(int signal) {
#if defined(_WIN32)
  const auto previous = std::signal(signal, RemoveRegisteredAndResignal);
  if (previous == SIG_IGN) std::signal(signal, SIG_IGN);
#else
  struct sigaction previous {};
  if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) {
    return;  // ignored from the start (a background job, nohup), or someone else's (a sanitizer's)
  }
  struct sigaction action {};
  action.sa_handler = RemoveRegisteredAndResignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  ::sigaction(signal, &action, nullptr);
#endif
}

void InstallHandlers() {
#if !defined(_WIN32)
  // A stack of its own, so that the handler runs even when the program's
  // stack has overflowed.
  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0)
    ::sigaltstack(&stack, nullptr);
#endif
  for (const int signal : kSignals) InstallHandler(signal);
  for (const int signal : kCrashSignals) InstallHandler(signal);
}

}  // namespace

void RemoveOnSignal(const std::filesystem::path& path) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  NativeChar* copy = Duplicate(path.c_str());
  if (copy == nullptr) return;
  for (std::atomic<NativeChar*>& slot : g_registered) {
    NativeChar* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) return;
  }
  std::free(copy);
}

void DontRemoveOnSignal(const std::filesystem::path& path) {
  for (std::atomic<NativeChar*>& slot : g_registered) {
    NativeChar* registered = slot.load();
    if (registered == nullptr || !Same(registered, path.c_str())) continue;
    // A handler that ran meanwhile has taken it already.
    if (slot.compare_exchange_strong(registered, nullptr)) std::free(registered);
    return;
  }
}

void RemoveTreeOnSignal(const std::filesystem::path& folder) {
  RemoveOnSignal(folder);
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    RemoveOnSignal(entry->path());
  }
}

void DontRemoveTreeOnSignal(const std::filesystem::path& folder) {
  const std::filesystem::path::string_type prefix = (folder / "").native();
  for (std::atomic<NativeChar*>& slot : g_registered) {
    NativeChar* registered = slot.load();
    if (registered == nullptr) continue;
    const std::filesystem::path::string_type path(registered);
    if (path != folder.native() && path.compare(0, prefix.size(), prefix) != 0) continue;
    if (slot.compare_exchange_strong(registered, nullptr)) std::free(registered);
  }
}

#if defined(_WIN32)
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;
#else
SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
#endif

}  // namespace host::support

/*
 * Starts a program as a separate process with empty standard input and its standard output and
 * error sent to two files in a scratch directory. It waits up to a time limit, and stops the
 * process if it runs longer: on POSIX the whole process group is killed. It then reads the files
 * back, cut to a size limit. The same file also gives the path of the running executable, prepares
 * a test process so that a crash ends it quietly, and turns signal numbers and Windows exception
 * codes into text. Windows and POSIX take separate paths, chosen by _WIN32.
 */
#include "host/validate/ChildProcess.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace host::validate {
namespace {

using Clock = std::chrono::steady_clock;

// A missing or unreadable file leaves the stream failed, so gcount is 0 and the result is empty.
// The buffer is sized to limit before reading: with a limit of 100 and a 40-byte file, the read
// stops at end of file, gcount is 40 and the text shrinks to 40.
std::string ReadAtMost(const std::string& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  std::string text(limit, '\0');
  file.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

#if defined(_WIN32)
// One argument for a Windows command line, as the C runtime splits it back.
std::string Quote(const std::string& argument) {
  // A non-empty argument with no space, tab or quote passes unchanged. An empty one must become ""
  // or the child would not see it at all.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count literally unless a quote follows. Before a quote they are doubled and one
    // more escapes the quote: a\"b becomes a\\\"b.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

// Ends the process with the exception code as its exit status, so the parent gets that code from
// GetExitCodeProcess. The line is built in a stack buffer and written straight to the standard
// error handle, with no allocation.
LONG WINAPI ReportUnhandledException(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  char line[96];
  const int length = std::snprintf(line, sizeof line, "unhandled exception 0x%08lX at %p\n",
                                   static_cast<unsigned long>(code), pointers->ExceptionRecord->ExceptionAddress);
  DWORD written = 0;
  if (length > 0) ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  ::TerminateProcess(::GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds,
                     const std::string& scratchDir, std::size_t maxOutput, std::size_t maxError) {
  ChildResult result;
  // The names are fixed, so each run in the same scratchDir overwrites the files of the run before
  // it.
  const std::string outPath = (std::filesystem::path(scratchDir) / "test.out").string();
  const std::string errPath = (std::filesystem::path(scratchDir) / "test.err").string();
  const Clock::time_point start = Clock::now();
#if defined(_WIN32)
  // The handles must be inheritable, because CreateProcessA is called with inheritance on and
  // passes them to the child as its standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&inherit](const std::string& path, DWORD access, DWORD disposition) {
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE in = open("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = open(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = open(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  const auto closeAll = [&] {
    for (HANDLE handle : {in, out, err}) {
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
  };
  // On this early return, end keeps its default kNotStarted, and error says why.
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    closeAll();
    result.error = "cannot create the files for the test's output in " + scratchDir;
    return result;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string commandLine;
  for (const std::string& argument : arguments) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += Quote(argument);
  }
  PROCESS_INFORMATION process{};
  // The command line goes in a writable buffer because CreateProcessA may change it. Since program
  // is passed separately, the first element of arguments is only what the child sees as its first
  // argument.
  const BOOL started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
  // The parent's copies are closed once the child has its own, so the files stay open only as long
  // as the child.
  closeAll();
  if (!started) {
    result.error = "cannot start " + program + ": Windows error " + std::to_string(::GetLastError());
    return result;
  }
  const double limit = timeoutSeconds * 1000.0;
  // The limit is converted to milliseconds: 2.5 s gives 2500. Values of 4e9 or more are clamped to
  // INFINITE - 1, because a DWORD tops out near 4.29e9 and INFINITE itself would never time out.
  const DWORD waitMs = limit >= 4.0e9 ? INFINITE - 1 : static_cast<DWORD>(limit);
  if (::WaitForSingleObject(process.hProcess, waitMs) == WAIT_TIMEOUT) {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 10000);
    result.end = ChildResult::End::kTimedOut;
  } else {
    // A crash reported by ReportUnhandledException arrives here as an ordinary exit code, such as
    // 0xC0000005.
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    result.end = ChildResult::End::kExited;
    result.code = code;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These file actions run in the child before the program starts, so the parent's own descriptors
  // 0, 1 and 2 are untouched.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that whatever it starts is stopped with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // A group of 0 makes the child's pid its group ID, which is what lets kill(-pid, ...) reach the
  // whole group.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv;
  // argv points into the strings in arguments, so it is valid only while arguments lives. The
  // const_cast only satisfies posix_spawn's signature.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno, so that number is what gets
  // reported.
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    result.error = "cannot start " + program + ": error " + std::to_string(failed);
    return result;
  }
  int status = 0;
  // The poll pause doubles from 0.5 ms through 1, 2, 4, 8 and 16 to 32 ms, then stays there. A
  // timeout can therefore be overshot by up to about 32 ms.
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    // With WNOHANG, waitpid returns 0 while the child still runs. Only the child's pid means it
    // has ended.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      result.error = "lost the test process";
      return result;
    }
    // The time is measured from before the spawn. After the kill, a blocking waitpid reaps the
    // child so no zombie is left.
    if (SecondsSince(start) >= timeoutSeconds) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.end = ChildResult::End::kTimedOut;
      break;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
  ::kill(-pid, SIGKILL);  // anything it left behind
  if (result.end != ChildResult::End::kTimedOut) {
    // Without WUNTRACED, waitpid reports only ended children, so a status that is not signalled is
    // an exit.
    if (WIFSIGNALED(status)) {
      result.end = ChildResult::End::kSignalled;
      result.code = static_cast<std::uint32_t>(WTERMSIG(status));
    } else {
      result.end = ChildResult::End::kExited;
      result.code = static_cast<std::uint32_t>(WEXITSTATUS(status));
    }
  }
#endif
  // This time includes any killing and reaping after a timeout.
  result.seconds = SecondsSince(start);
  // The output is read even after a timeout, so whatever the child wrote before it was killed is
  // kept.
  result.out = ReadAtMost(outPath, maxOutput);
  result.err = ReadAtMost(errPath, maxError);
  return result;
}

std::string OwnProgramPath() {
#if defined(_WIN32)
  char buffer[MAX_PATH];
  // Passing nullptr asks for the executable of this process. A return of 0 means failure and
  // yields an empty string.
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, length);
#else
  std::error_code error;
  // This relies on the Linux /proc link. Any error gives an empty string instead of throwing.
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
#endif
}

void PrepareTestProcess() {
#if defined(_WIN32)
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::SetUnhandledExceptionFilter(&ReportUnhandledException);
#else
  // Both the soft and the hard core-file limits are set to 0, so a crash writes no core file.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#endif
}

// A number without a name here is shown bare: 11 gives "signal 11 (SIGSEGV)", 42 gives "signal
// 42".
std::string DescribeSignal(std::uint32_t signal) {
  const char* name = nullptr;
  switch (signal) {
    case 4: name = "SIGILL"; break;
    case 6: name = "SIGABRT"; break;
    case 7: name = "SIGBUS"; break;
    case 8: name = "SIGFPE"; break;
    case 9: name = "SIGKILL"; break;
    case 11: name = "SIGSEGV"; break;
    case 13: name = "SIGPIPE"; break;
    case 15: name = "SIGTERM"; break;
    default: break;
  }
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

std::string DescribeWindowsException(std::uint32_t code) {
  const char* name = nullptr;
  switch (code) {
    case 0xC0000005u: name = "access violation"; break;
    case 0xC00000FDu: name = "stack overflow"; break;
    case 0xC0000094u: name = "integer division by zero"; break;
    case 0xC000001Du: name = "illegal instruction"; break;
    case 0xC0000409u: name = "stack buffer overrun"; break;
    case 0xC0000374u: name = "heap corruption"; break;
    case 0x80000003u: name = "breakpoint"; break;
    default: break;
  }
  char hex[16];
  // Always eight upper-case hex digits, such as 0xC0000005. A code without a name gets no
  // parenthesis.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return std::string("exception ") + hex + (name ? std::string(" (") + name + ")" : std::string());
}

}  // namespace host::validate

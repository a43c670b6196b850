/*
 * Runs a worker and collects what it reports: the constructor prepares this process and takes or
 * makes a scratch folder, and each Run makes a fresh results file with space reserved, adds its
 * path to the worker's environment, and runs either a worker process of its own or one job of a
 * ServingWorker. Once the worker or job ends, the file is read back up to a bound and removed.
 * RemoveAll clears the scratch folder and every registered path, from the destructor or when a
 * signal interrupts a run. The free functions name the running program, signals and Windows
 * exception codes.
 */
#include "host/isolation/Supervisor.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "host/isolation/WorkerProcess.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
// The process number goes into the made scratch folder's name, so supervisors running at the same
// time get folders of their own.
#define QX_GETPID _getpid
#else
#include <unistd.h>
#define QX_GETPID ::getpid
#endif

namespace host::isolation {
namespace {

namespace fs = std::filesystem;

// A worker's results are short lines, and an invoke's summary: a line a
// changed entry.
constexpr std::size_t kMaxResults = 64 << 20;
// Space made for them before the worker starts.
constexpr std::size_t kReservedResults = 1 << 20;

// Reads in chunks of at most 64 KiB, each capped at what the limit leaves, so the text never
// exceeds limit: with a limit of 100 KiB, one read of 64 KiB and one of 36 KiB, then the loop
// stops; a file that cannot be opened gives an empty string.
std::string ReadAtMost(const fs::path& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  std::string text;
  char buffer[64 << 10];
  while (file && text.size() < limit) {
    file.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - text.size())));
    text.append(buffer, static_cast<std::size_t>(file.gcount()));
  }
  return text;
}

}  // namespace

// A folder that is given is used as it is, not created; PrepareSupervisor runs either way.
Supervisor::Supervisor(const std::string& scratchFolder) : scratch_(scratchFolder) {
  detail::PrepareSupervisor();
  if (!scratch_.empty()) return;
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) throw HostError("no folder for temporary files (TMPDIR): " + error.message());
  // The steady clock's count together with the process number keeps names apart, and
  // create_directory returning false for an existing folder is reported rather than taking over
  // that folder.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path folder = temporary / ("quavix-" + std::to_string(QX_GETPID()) + "-" + std::to_string(stamp));
  if (!fs::create_directory(folder, error)) {
    throw HostError("cannot make a scratch folder in " + temporary.string() + ": " +
                    (error ? error.message() : std::string("it exists already")));
  }
  scratch_ = folder.string();
}

Supervisor::~Supervisor() { RemoveAll(); }

// Errors are ignored so the destructor cannot throw; this also runs on the interrupt path before
// the signal is raised again.
void Supervisor::RemoveAll() {
  std::error_code ignored;
  fs::remove_all(scratch_, ignored);
  for (const std::string& path : removals_) fs::remove_all(path, ignored);
}

std::string Supervisor::MakeResultsFile() {
  // runs_ is incremented first, so the first file is worker-1.results and no name repeats within
  // one supervisor, also across jobs of a serving worker.
  const fs::path results = fs::path(scratch_) / ("worker-" + std::to_string(++runs_) + ".results");
  {
    // The stream is closed at the end of this block, before ReserveSpace works on the file by its
    // name.
    std::ofstream create(results, std::ios::binary | std::ios::trunc);
    if (!create) throw HostError("cannot make the results file " + results.string());
  }
  // Reserving here turns a full temporary folder into a HostError before the worker starts,
  // instead of a worker ending with kChannelLostStatus when it cannot write.
  if (!detail::ReserveSpace(results.string(), kReservedResults)) {
    std::error_code ignored;
    fs::remove(results, ignored);
    throw HostError("no space for the results file in " + scratch_ +
                    " (the folder for temporary files is full)");
  }
  return results.string();
}

WorkerEnd Supervisor::Run(const WorkerSpec& spec) { return Run(spec, nullptr); }

WorkerEnd Supervisor::Run(const WorkerSpec& spec, ServingWorker& serving) { return Run(spec, &serving); }

WorkerEnd Supervisor::Run(const WorkerSpec& spec, ServingWorker* serving) {
  const std::string results = MakeResultsFile();
  WorkerEnd end;
  try {
    if (serving != nullptr) {
      // The environment is copied so spec stays unchanged; a serving worker gets the job's
      // environment apart from spec.
      std::vector<std::pair<std::string, std::string>> job = spec.environment;
      job.emplace_back(kResultsVariable, results);
      end = serving->RunJob(spec, job);
    } else {
      WorkerSpec withChannel = spec;
      withChannel.environment.emplace_back(kResultsVariable, results);
      end = detail::RunWorkerProcess(withChannel);
    }
  } catch (const detail::Interrupted& interrupted) {
    // Taken now as it would have been without the supervisor, with nothing
    // left behind.
    RemoveAll();
    // If the raised signal does not end the process, the throw keeps Run from returning as if the
    // worker had ended.
    std::raise(interrupted.signal);
    throw HostError("interrupted by signal " + std::to_string(interrupted.signal));
  }
  // The file is read however the worker ended, so lines written before a crash still reach Judge.
  end.results = ReadAtMost(results, kMaxResults);
  std::error_code ignored;
  fs::remove(results, ignored);
  return end;
}

std::string OwnProgramPath() {
#if defined(_WIN32)
  char buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, length);
#else
  std::error_code error;
  // When the link cannot be read the result is an empty string.
  const fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
#endif
}

// Numbers outside both switches come back as "signal N", for example 40 as "signal 40"; on Windows
// only the first switch is compiled.
std::string SignalName(std::uint32_t signal) {
  // The numbers every POSIX system shares, then the ones of this system.
  switch (signal) {
    case 1:
      return "SIGHUP";
    case 2:
      return "SIGINT";
    case 3:
      return "SIGQUIT";
    case 4:
      return "SIGILL";
    case 5:
      return "SIGTRAP";
    case 6:
      return "SIGABRT";
    case 8:
      return "SIGFPE";
    case 9:
      return "SIGKILL";
    case 11:
      return "SIGSEGV";
    case 13:
      return "SIGPIPE";
    case 14:
      return "SIGALRM";
    case 15:
      return "SIGTERM";
    default:
      break;
  }
#if !defined(_WIN32)
  switch (static_cast<int>(signal)) {
    case SIGBUS:
      return "SIGBUS";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    case SIGSYS:
      return "SIGSYS";
    default:
      break;
  }
#endif
  return "signal " + std::to_string(signal);
}

std::string WindowsExceptionName(std::uint32_t code) {
  const char* name = nullptr;
  switch (code) {
    case 0xC0000005u:
      name = "access violation";
      break;
    case 0xC00000FDu:
      name = "stack overflow";
      break;
    case 0xC0000094u:
      name = "integer division by zero";
      break;
    case 0xC000001Du:
      name = "illegal instruction";
      break;
    case 0xC0000409u:
      name = "stack buffer overrun";
      break;
    case 0xC0000374u:
      name = "heap corruption";
      break;
    case 0xC0000017u:
      name = "no memory";
      break;
    case 0x80000003u:
      name = "breakpoint";
      break;
    default:
      break;
  }
  char hex[16];
  // Always eight upper-case hex digits; a code with no name gets no parenthesis, as in "exception
  // 0xC0000001".
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return std::string("exception ") + hex + (name ? std::string(" (") + name + ")" : std::string());
}

}  // namespace host::isolation

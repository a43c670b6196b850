#include "host/isolation/WorkerChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/isolation/Supervisor.h"
#include "host/plugin/PluginModule.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host::isolation {
namespace {

// The status a worker ends with when an allocation fails; the channel's
// "memory" line is what counts.
constexpr int kOutOfMemoryStatus = 1;

int channelDescriptor = -1;
// A serving worker's results file of the job before, still to be closed.
int retiredDescriptor = -1;

void CloseRetiredChannel() {
  if (retiredDescriptor < 0) return;
#if defined(_WIN32)
  ::_close(retiredDescriptor);
#else
  ::close(retiredDescriptor);
#endif
  retiredDescriptor = -1;
}

bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
#if defined(_WIN32)
    const int written = ::_write(descriptor, data, static_cast<unsigned>(size));
#else
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
#endif
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// No allocation here: there is no memory left.
void OnAllocationFailure() {
  static const char kLine[] = "memory\n";
  if (channelDescriptor >= 0) (void)WriteAll(channelDescriptor, kLine, sizeof kLine - 1);
  std::_Exit(kOutOfMemoryStatus);
}

class ChannelObserver : public PluginObserver {
 public:
  explicit ChannelObserver(WorkerChannel& channel) : channel_(channel) {}
  void Entering(const char* what) override { channel_.Line("enter", what); }
  void Returned(const char* what) override { channel_.Line("leave", what); }

 private:
  WorkerChannel& channel_;
};

#if defined(_WIN32)
LONG WINAPI ReportUnhandledException(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "unhandled exception 0x%08lX at %p\n",
                    static_cast<unsigned long>(code), pointers->ExceptionRecord->ExceptionAddress);
  DWORD written = 0;
  if (length > 0)
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  ::TerminateProcess(::GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

}  // namespace

bool WorkerChannel::Supervised() {
  for (const char* name : {kResultsVariable, kJobsVariable}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

WorkerChannel& WorkerChannel::Open() {
  static WorkerChannel* channel = new WorkerChannel(1);  // lives as long as the process
  const char* variable = std::getenv(kResultsVariable);
  const std::string path = variable != nullptr ? variable : "";
  if (!path.empty()) {
#if defined(_WIN32)
    const int descriptor = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
    ::_putenv((std::string(kResultsVariable) + "=").c_str());
#else
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ::unsetenv(kResultsVariable);
#endif
    if (descriptor < 0) throw HostError("cannot open the results file " + path + ": " + std::strerror(errno));
    // The last job's file, which the supervisor has removed, is closed once
    // this job is done: freeing its reserved space takes the file system a
    // few milliseconds, spent while the supervisor puts this job's output
    // in place rather than before the job.
    CloseRetiredChannel();
    if (channel->descriptor_ != 1) retiredDescriptor = channel->descriptor_;
    channel->descriptor_ = descriptor;
  }
  channelDescriptor = channel->descriptor_;
  return *channel;
}

ServedJobs* ServedJobs::Open() {
#if defined(_WIN32)
  return nullptr;
#else
  static ServedJobs* jobs = []() -> ServedJobs* {
    const char* variable = std::getenv(kJobsVariable);
    if (variable == nullptr || *variable == '\0') return nullptr;
    const int descriptor = std::atoi(variable);
    ::unsetenv(kJobsVariable);
    // Processes the plug-in starts do not inherit it.
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    return new ServedJobs(descriptor);  // lives as long as the process
  }();
  return jobs;
#endif
}

#if defined(_WIN32)
ServedJobs::ServedJobs(int descriptor) : descriptor_(descriptor) {}
#else
ServedJobs::ServedJobs(int descriptor)
    : descriptor_(descriptor), startFolder_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  startMask_ = ::umask(0);
  ::umask(static_cast<mode_t>(startMask_));
}
#endif

bool ServedJobs::Next() {
#if defined(_WIN32)
  return false;
#else
  // NAME=VALUE entries, each ended by a zero byte, and a zero byte after
  // the last; the next job comes only once this one is done.
  std::string message;
  while (message.size() < 2 || message.compare(message.size() - 2, 2, std::string(2, '\0')) != 0) {
    char buffer[4096];
    const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  for (std::size_t at = 0; at + 1 < message.size();) {
    const std::size_t end = message.find('\0', at);
    const std::string entry = message.substr(at, end - at);
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    at = end + 1;
  }
  // Relative names and the permissions of what it writes are as they were
  // for the first job, whatever the plug-in changed.
  if (startFolder_ >= 0 && ::fchdir(startFolder_) != 0) return false;
  ::umask(static_cast<mode_t>(startMask_));
#if defined(__linux__)
  // The job's peak memory is its own: the kernel's mark of this process's
  // largest resident size starts again from here.
  if (const int marks = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC); marks >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(marks, "5", 1);
    ::close(marks);
  }
#endif
  return true;
#endif
}

void ServedJobs::Done(int status) {
#if !defined(_WIN32)
  std::fflush(nullptr);  // what the plug-in printed belongs to this job
  std::size_t size = 0;
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
  if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
    unsigned long pages = 0;
    if (std::fscanf(statm, "%lu", &pages) == 1)
      size = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::fclose(statm);
  }
  if (firstSize_ == 0) firstSize_ = size;
  int threads = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) threads += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(tasks);
  }
  const bool last = size > firstSize_ + kGrowthLimit || threads > 1;
  const std::string line = "done " + std::to_string(status) + (last ? " last" : "") + "\n";
  if (!WriteAll(descriptor_, line.data(), line.size())) std::_Exit(kChannelLostStatus);
  CloseRetiredChannel();
#else
  (void)status;
#endif
}

void WorkerChannel::Line(const std::string& word, const std::string& text) {
  std::string line = word;
  if (!text.empty()) {
    line += ' ';
    for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  }
  Write(line + '\n');
}

void WorkerChannel::Lines(const std::string& word, const std::string& text) {
  std::string lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.append(word).append(end > at ? " " : "").append(text, at, end - at).append("\n");
    at = end + 1;
  }
  Write(lines);
}

void WorkerChannel::Write(const std::string& lines) {
  if (!WriteAll(descriptor_, lines.data(), lines.size())) {
    // A worker that cannot report has nothing to go on for: the host's own
    // trouble (the folder for temporary files is full), said as such.
    std::fprintf(stderr, "%s %s\n", kChannelLost, std::strerror(errno));
    std::fflush(stderr);
    std::_Exit(kChannelLostStatus);
  }
}

int WorkerChannel::Exit(int status) {
  Line("exit", std::to_string(status));
  return status;
}

void PrepareWorker(WorkerChannel& channel) {
#if defined(_WIN32)
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::SetUnhandledExceptionFilter(&ReportUnhandledException);
#else
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#endif
  std::set_new_handler(&OnAllocationFailure);
  static ChannelObserver observer(channel);
  SetPluginObserver(&observer);
}

}  // namespace host::isolation

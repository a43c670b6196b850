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
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace host::isolation {
namespace {

// The status a worker ends with when an allocation fails; the channel's
// "memory" line is what counts.
constexpr int kOutOfMemoryStatus = 1;

int channelDescriptor = -1;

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
  const char* path = std::getenv(kResultsVariable);
  return path != nullptr && *path != '\0';
}

WorkerChannel& WorkerChannel::Open() {
  static WorkerChannel* channel = [] {
    const char* variable = std::getenv(kResultsVariable);
    const std::string path = variable != nullptr ? variable : "";
    int descriptor = 1;
    if (!path.empty()) {
#if defined(_WIN32)
      descriptor = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
      ::_putenv((std::string(kResultsVariable) + "=").c_str());
#else
      descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ::unsetenv(kResultsVariable);
#endif
      if (descriptor < 0) {
        throw HostError("cannot open the results file " + path + ": " + std::strerror(errno));
      }
    }
    channelDescriptor = descriptor;
    return new WorkerChannel(descriptor);  // lives as long as the process
  }();
  return *channel;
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

// The worker on POSIX systems: forked and executed with its limits set in
// between, in a process group of its own, waited for with poll on its
// output pipes and its process descriptor; afterwards every process it
// started is ended and reaped (on Linux the supervisor is their subreaper).
// A serving worker also has a socket: jobs go down it, and "done" lines
// come back when each ends.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "host/isolation/WorkerProcess.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

extern char** environ;

namespace host::isolation::detail {
namespace {

using Clock = std::chrono::steady_clock;

// The signals that would end the supervisor; while a worker runs they
// arrive here, so that the worker's tree is ended first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
int signalPipe[2] = {-1, -1};

void OnEndingSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

// The signal handlers of the supervisor for as long as one worker runs.
class EndingSignals {
 public:
  EndingSignals() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = &OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &action, &saved_[i]);
  }
  ~EndingSignals() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
  int descriptor() const { return signalPipe[0]; }
  // The signal that came, or 0.
  int Received() const {
    unsigned char byte = 0;
    return ::read(signalPipe[0], &byte, 1) == 1 ? byte : 0;
  }

 private:
  struct sigaction saved_[std::size(kEndingSignals)]{};
};

// A descriptor closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }
  int* out() { return &fd_; }

 private:
  int fd_ = -1;
};

struct Pipe {
  Descriptor read, write;
  bool Open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    *read.out() = ends[0];
    *write.out() = ends[1];
    return true;
  }
};

// One of the worker's output streams: read as it comes, the first bytes
// kept (and forwarded), the rest counted and dropped.
class Stream {
 public:
  Stream(Pipe& pipe, const OutputBound& bound) : pipe_(pipe), bound_(bound) {
    ::fcntl(pipe_.read.get(), F_SETFL, O_NONBLOCK);
  }
  bool open() const { return pipe_.read.get() >= 0; }
  int descriptor() const { return pipe_.read.get(); }
  // Reads what is there now; closes the pipe at its end.
  void Drain() {
    char buffer[64 << 10];
    while (open()) {
      const ssize_t got = ::read(descriptor(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      if (got <= 0) {
        pipe_.read.Close();
        return;
      }
      const auto size = static_cast<std::size_t>(got);
      total_ += size;
      const std::size_t room = bound_.limit - std::min(bound_.limit, kept_.size());
      const std::size_t keep = std::min(room, size);
      kept_.append(buffer, keep);
      if (bound_.forward != nullptr && keep > 0) {
        std::fwrite(buffer, 1, keep, bound_.forward);
        std::fflush(bound_.forward);
      }
    }
  }
  std::string& kept() { return kept_; }
  std::uint64_t total() const { return total_; }

 private:
  Pipe& pipe_;
  OutputBound bound_;
  std::string kept_;
  std::uint64_t total_ = 0;
};

// A process as /proc shows it.
struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  char state;  // 'Z' when it has ended and waits to be reaped
};

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return processes;
  while (const dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (*name == '\0' || std::strspn(name, "0123456789") != std::strlen(name)) continue;
    const std::string path = std::string("/proc/") + name + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) continue;
    text[got] = '\0';
    // "PID (COMMAND) STATE PARENT ...", where the command may hold ") ".
    const char* close = std::strrchr(text, ')');
    ProcessEntry process{static_cast<pid_t>(std::atoi(name)), 0, '?'};
    int parent = 0;
    if (close == nullptr || std::sscanf(close + 1, " %c %d", &process.state, &parent) != 2) continue;
    process.parent = parent;
    processes.push_back(process);
  }
  ::closedir(proc);
  return processes;
}

// The processes below root that have not ended, but for `except` (a
// serving worker, which runs between its jobs).
int RunningDescendants(pid_t root, pid_t except = 0) {
  const std::vector<ProcessEntry> processes = ListProcesses();
  std::vector<pid_t> below{root};
  int running = 0;
  for (std::size_t next = 0; next < below.size(); ++next) {
    for (const ProcessEntry& process : processes) {
      if (process.parent != below[next]) continue;
      below.push_back(process.pid);
      running += process.state != 'Z' && process.pid != except ? 1 : 0;
    }
  }
  return running;
}

// The children of a process as the kernel lists them for each of its
// threads; empty when it cannot (the list is a kernel option).
std::optional<std::vector<pid_t>> ChildrenOf(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (folder == nullptr) return std::nullopt;
  std::vector<pid_t> children;
  bool listed = true;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::FILE* list = std::fopen((tasks + "/" + entry->d_name + "/children").c_str(), "re");
    if (list == nullptr) {
      listed = false;
      break;
    }
    int child = 0;
    while (std::fscanf(list, "%d", &child) == 1) children.push_back(child);
    std::fclose(list);
  }
  ::closedir(folder);
  if (!listed) return std::nullopt;
  return children;
}

// Whether a serving worker is alone below the supervisor after a job:
// the one child, with none of its own. Known from two short lists where
// the kernel keeps them, rather than from every process of the system.
bool WorkerAlone(pid_t supervisor, pid_t worker) {
  const auto mine = ChildrenOf(supervisor);
  if (!mine || mine->size() != 1 || mine->front() != worker) return false;
  const auto its = ChildrenOf(worker);
  return its && its->empty();
}

// Whether this process has children (ended ones are reaped on the way).
bool HasChildren() {
  for (;;) {
    const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
    if (reaped > 0) continue;
    if (reaped == 0) return true;
    if (errno == EINTR) continue;
    return false;  // ECHILD
  }
}

// Ends and reaps every child of this process, round after round: the
// children of an ended one come to this process as its subreaper.
void EndChildren() {
  const pid_t self = ::getpid();
  while (HasChildren()) {
    std::vector<pid_t> children;
    for (const ProcessEntry& process : ListProcesses()) {
      if (process.parent == self) children.push_back(process.pid);
    }
    for (pid_t child : children) ::kill(child, SIGKILL);
    for (pid_t child : children) {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (children.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// NAME=VALUE entries for the worker: this process's own, with the WorkerSpec's
// added or replacing those of the same name.
std::vector<std::string> WorkerEnvironment(const WorkerSpec& spec) {
  std::vector<std::pair<std::string, std::string>> added = spec.environment;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves more address space than any limit allows; it
  // keeps its own limit on resident memory instead.
  if (spec.limits.memoryBytes > 0) {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = options != nullptr ? options : "";
    value += (value.empty() ? "" : ":") + std::string("hard_rss_limit_mb=") +
             std::to_string(std::max<std::uint64_t>(1, spec.limits.memoryBytes >> 20));
    added.emplace_back("ASAN_OPTIONS", value);
  }
#endif
  std::vector<std::string> entries;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced =
        std::any_of(added.begin(), added.end(), [&](const auto& pair) { return pair.first == name; });
    if (!replaced) entries.push_back(entry);
  }
  for (const auto& [name, value] : added) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int PidDescriptor(pid_t pid) {
#if defined(SYS_pidfd_open)
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The child's side, from fork to exec: only calls that are safe there.
[[noreturn]] void StartWorker(pid_t supervisor, Pipe& input, Pipe& output, Pipe& error, Pipe& exec, int jobs,
                              const char* program, char** argv, char** envp, std::uint64_t memoryBytes) {
#if defined(__linux__)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the worker does not outlive its supervisor
#endif
  if (::getppid() != supervisor) ::_exit(127);
  ::setpgid(0, 0);
  ::dup2(input.read.get(), 0);
  ::dup2(output.write.get(), 1);
  ::dup2(error.write.get(), 2);
  if (jobs >= 0) ::fcntl(jobs, F_SETFD, 0);  // the one descriptor the worker inherits
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
  if (memoryBytes > 0) {
    const rlimit memory{memoryBytes, memoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
  }
#else
  (void)memoryBytes;
#endif
  ::execve(program, argv, envp);
  const int failure = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(exec.write.get(), &failure, sizeof failure);
  ::_exit(127);
}

}  // namespace

void PrepareSupervisor() {
#if defined(__linux__)
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

bool ReserveSpace(const std::string& path, std::size_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int failure = 0;
#if defined(__linux__)
  // Blocks for the file without making it longer: the worker appends.
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0) failure = errno;
#else
  (void)bytes;
#endif
  ::close(fd);
  return failure == 0 || failure == EOPNOTSUPP || failure == ENOSYS;
}

namespace {

// A started worker: the supervisor's ends of its pipes and, for a serving
// worker, of its jobs socket.
struct Launched {
  pid_t pid = -1;
  pid_t supervisor = -1;
  Pipe output, error;
  Descriptor exited;  // its process descriptor, where there is one
  Descriptor jobs;
  std::string received;  // from the jobs socket, not yet a whole line
};

// Starts the worker; throws HostError when it cannot.
void Launch(const WorkerSpec& spec, bool serving, Launched& worker) {
  Descriptor jobsEnd;  // the worker's end of the jobs socket
  if (serving) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw HostError(std::string("cannot make the jobs socket for a worker: ") + std::strerror(errno));
    *worker.jobs.out() = ends[0];
    *jobsEnd.out() = ends[1];
  }
  WorkerSpec withJobs = spec;
  if (serving) withJobs.environment.emplace_back(kJobsVariable, std::to_string(jobsEnd.get()));
  std::vector<std::string> arguments = spec.arguments;
  std::vector<std::string> environment = WorkerEnvironment(withJobs);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  Pipe input, exec;
  if (!input.Open() || !worker.output.Open() || !worker.error.Open() || !exec.Open()) {
    throw HostError(std::string("cannot make the pipes for a worker: ") + std::strerror(errno));
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  worker.supervisor = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw HostError(std::string("cannot start a worker process: ") + std::strerror(errno));
  if (pid == 0) {
    StartWorker(worker.supervisor, input, worker.output, worker.error, exec, jobsEnd.get(),
                spec.program.c_str(), argv.data(), envp.data(), spec.limits.memoryBytes);
  }
  ::setpgid(pid, pid);
  input.read.Close();
  input.write.Close();  // its standard input is empty
  worker.output.write.Close();
  worker.error.write.Close();
  exec.write.Close();
  jobsEnd.Close();
  int failure = 0;
  ssize_t got;
  while ((got = ::read(exec.read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == sizeof failure) {
    ::waitpid(pid, nullptr, 0);
    throw HostError("cannot start " + spec.program + ": " + std::strerror(failure));
  }
  worker.pid = pid;
  *worker.exited.out() = PidDescriptor(pid);
}

// How waiting for a worker (or one job of it) came to an end.
struct Waited {
  bool ended = false;               // the worker's process ended, with status and usage
  bool timedOut = false;            // the time limit came first
  int signalled = 0;                // an ending signal came first
  std::optional<std::string> done;  // a serving worker's "done" line came first
  int status = 0;
  rusage usage{};
};

// Waits within the time limit, counted from start, keeping the worker's
// output as it comes.
Waited Wait(Launched& worker, Stream (&streams)[2], const Limits& limits, Clock::time_point start) {
  Waited waited;
  EndingSignals signals;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const double left = limits.timeoutSeconds - std::chrono::duration<double>(Clock::now() - start).count();
    if (left <= 0) {
      waited.timedOut = true;
      return waited;
    }
    pollfd watched[5];
    nfds_t count = 0;
    for (Stream& stream : streams) {
      if (stream.open()) watched[count++] = {stream.descriptor(), POLLIN, 0};
    }
    if (worker.exited.get() >= 0) watched[count++] = {worker.exited.get(), POLLIN, 0};
    if (signals.descriptor() >= 0) watched[count++] = {signals.descriptor(), POLLIN, 0};
    if (worker.jobs.get() >= 0) watched[count++] = {worker.jobs.get(), POLLIN, 0};
    double waitMs = std::ceil(left * 1000.0);
    // Without a process descriptor, the end is found by asking, more
    // rarely as time goes on.
    if (worker.exited.get() < 0) waitMs = std::min<double>(waitMs, static_cast<double>(pause.count()));
    ::poll(watched, count, static_cast<int>(std::min(waitMs, 1.0e9)));
    if ((waited.signalled = signals.Received()) != 0) return waited;
    for (Stream& stream : streams) stream.Drain();
    if (worker.jobs.get() >= 0) {
      char buffer[256];
      const ssize_t got = ::recv(worker.jobs.get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) worker.received.append(buffer, static_cast<std::size_t>(got));
      if (got == 0) worker.jobs.Close();  // the worker is ending: its end tells the rest
      const std::size_t line = worker.received.find('\n');
      if (line != std::string::npos) {
        waited.done = worker.received.substr(0, line);
        worker.received.erase(0, line + 1);
        return waited;
      }
    }
    const pid_t reaped = ::wait4(worker.pid, &waited.status, WNOHANG, &waited.usage);
    if (reaped == worker.pid) {
      waited.ended = true;
      return waited;
    }
    if (worker.exited.get() < 0) pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// Ends the worker and every process it started (their groups too), and
// reads what is left in its pipes, up to their end (a second at most, for
// a writer that got away).
void EndWorker(Launched& worker, Stream (&streams)[2], Waited* waited) {
  if (worker.pid < 0) return;
  int status = 0;
  rusage usage{};
  if (waited == nullptr || !waited->ended) {
    ::kill(-worker.pid, SIGKILL);
    ::kill(worker.pid, SIGKILL);
    while (::wait4(worker.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (waited != nullptr) {
      waited->status = status;
      waited->usage = usage;
    }
  }
  ::kill(-worker.pid, SIGKILL);  // what is left of its group
  EndChildren();
  for (Stream& stream : streams) {
    while (stream.open()) {
      pollfd watched{stream.descriptor(), POLLIN, 0};
      if (::poll(&watched, 1, 1000) <= 0) break;
      stream.Drain();
    }
  }
  worker.pid = -1;
}

// The answer for a worker's end, but its results.
WorkerEnd Answer(const WorkerSpec& spec, Stream (&streams)[2], const Waited& waited,
                 Clock::time_point start) {
  WorkerEnd end;
  end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (waited.timedOut) {
    end.how = WorkerEnd::How::kTimedOut;
  } else if (WIFSIGNALED(waited.status)) {
    end.how = WorkerEnd::How::kSignalled;
    end.status = static_cast<std::uint32_t>(WTERMSIG(waited.status));
  } else {
    end.how = WorkerEnd::How::kExited;
    end.status = static_cast<std::uint32_t>(WEXITSTATUS(waited.status));
  }
  // Resident memory near the limit: it used what it was allowed.
  const std::uint64_t peak = static_cast<std::uint64_t>(waited.usage.ru_maxrss) * 1024;
  end.memoryLimitReached = spec.limits.memoryBytes > 0 && peak >= spec.limits.memoryBytes / 10 * 9;
  end.output = std::move(streams[0].kept());
  end.error = std::move(streams[1].kept());
  end.outputBytes = streams[0].total();
  end.errorBytes = streams[1].total();
  return end;
}

}  // namespace

WorkerEnd RunWorkerProcess(const WorkerSpec& spec) {
  const Clock::time_point start = Clock::now();
  Launched worker;
  Launch(spec, false, worker);
  Stream streams[2] = {{worker.output, spec.output}, {worker.error, spec.error}};
  Waited waited = Wait(worker, streams, spec.limits, start);
  int processesLeft = 0;
  if (waited.ended && HasChildren()) processesLeft = RunningDescendants(worker.supervisor);
  EndWorker(worker, streams, &waited);
  if (waited.signalled != 0) throw Interrupted{waited.signalled};
  WorkerEnd end = Answer(spec, streams, waited, start);
  end.processesLeft = processesLeft;
  return end;
}

}  // namespace host::isolation::detail

namespace host::isolation {

struct ServingWorker::Process {
  detail::Launched worker;
  // As it was started: a job that asks for another worker gets one.
  std::string program;
  std::vector<std::string> arguments;
  double timeoutSeconds = 0;
  std::uint64_t memoryBytes = 0;
};

ServingWorker::ServingWorker() = default;

ServingWorker::~ServingWorker() { End(); }

void ServingWorker::End() {
  if (!process_) return;
  const pid_t pid = process_->worker.pid;
  if (pid > 0) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  detail::EndChildren();
  process_.reset();
}

WorkerEnd ServingWorker::RunJob(const WorkerSpec& spec,
                                const std::vector<std::pair<std::string, std::string>>& job) {
  using namespace detail;
  if (process_ && (process_->program != spec.program || process_->arguments != spec.arguments ||
                   process_->timeoutSeconds != spec.limits.timeoutSeconds ||
                   process_->memoryBytes != spec.limits.memoryBytes))
    End();
  // A worker that ended between jobs is reaped, and what it left ended.
  if (process_ && ::waitpid(process_->worker.pid, nullptr, WNOHANG) != 0) {
    process_->worker.pid = -1;
    End();
  }
  // NAME=VALUE entries, each ended by a zero byte, and one more: no value
  // holds one.
  std::string message;
  for (const auto& [name, value] : job) message.append(name).append("=").append(value).append(1, '\0');
  message.append(1, '\0');
  const Clock::time_point start = Clock::now();
  for (int attempt = 0;; ++attempt) {
    if (!process_) {
      auto process = std::make_unique<Process>();
      Launch(spec, true, process->worker);
      process->program = spec.program;
      process->arguments = spec.arguments;
      process->timeoutSeconds = spec.limits.timeoutSeconds;
      process->memoryBytes = spec.limits.memoryBytes;
      process_ = std::move(process);
    }
    const char* data = message.data();
    std::size_t size = message.size();
    while (size > 0) {
      const ssize_t sent = ::send(process_->worker.jobs.get(), data, size, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) break;
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
    if (size == 0) break;
    // The worker went before it took the job: once more with a fresh one.
    End();
    if (attempt > 0) throw HostError(std::string("cannot hand a job to a worker: ") + std::strerror(errno));
  }

  Launched& worker = process_->worker;
  Stream streams[2] = {{worker.output, spec.output}, {worker.error, spec.error}};
  Waited waited = Wait(worker, streams, spec.limits, start);
  if (waited.done) {
    // "done STATUS", and " last" when the worker takes no more jobs.
    const std::string& line = *waited.done;
    WorkerEnd end;
    end.how = WorkerEnd::How::kExited;
    end.status = static_cast<std::uint32_t>(
        std::strtoul(line.c_str() + std::min<std::size_t>(5, line.size()), nullptr, 10));
    end.processesLeft =
        WorkerAlone(worker.supervisor, worker.pid) ? 0 : RunningDescendants(worker.supervisor, worker.pid);
    for (Stream& stream : streams) stream.Drain();
    end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    end.output = std::move(streams[0].kept());
    end.error = std::move(streams[1].kept());
    end.outputBytes = streams[0].total();
    end.errorBytes = streams[1].total();
    if (end.processesLeft > 0 || line.rfind("done ", 0) != 0 || line.find(" last") != std::string::npos)
      End();
    return end;
  }
  EndWorker(worker, streams, &waited);
  process_.reset();
  if (waited.signalled != 0) throw Interrupted{waited.signalled};
  return Answer(spec, streams, waited, start);
}

}  // namespace host::isolation

// The worker on Windows: started suspended inside a job object that holds
// its memory limit and ends every process in it when it is closed, then let
// run; its output pipes read by a thread each.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "host/isolation/WorkerProcess.h"

namespace host::isolation::detail {
namespace {

using Clock = std::chrono::steady_clock;

// One argument for a Windows command line, as the C runtime splits it back.
std::string Quote(const std::string& argument) {
  // Arguments with no space, tab or quote pass as they are; an empty one is quoted so that it
  // still counts as an argument, and "a b" becomes "\"a b\"".
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as literal unless a quote follows them. Before a quote they are doubled
    // and one more escapes the quote, so a\"b becomes "a\\\"b".
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled so that the closing quote is not escaped: "my dir\" becomes
  // "my dir\\" in quotes.
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

std::string LastError(const char* what) {
  return std::string(what) + ": Windows error " + std::to_string(::GetLastError());
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Close() {
    // Both null and INVALID_HANDLE_VALUE count as empty, since CreateFileA reports failure with
    // the second and most other calls with the first.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// One of the worker's output streams, read by a thread until its end: the
// first bytes kept (and forwarded), the rest counted.
class Stream {
 public:
  explicit Stream(const OutputBound& bound) : bound_(bound) {}
  bool Open(HANDLE* childEnd) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    if (!::CreatePipe(&read, childEnd, &inherit, 0)) return false;
    *read_.out() = read;
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
  }
  void Start() {
    // The thread reads until ReadFile fails or gives nothing, which happens once every write end
    // is closed. kept_ and total_ belong to this thread until Finish joins it.
    reader_ = std::thread([this] {
      char buffer[64 << 10];
      DWORD got = 0;
      while (::ReadFile(read_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        total_ += got;
        const std::size_t room = bound_.limit - std::min(bound_.limit, kept_.size());
        const std::size_t keep = std::min<std::size_t>(room, got);
        kept_.append(buffer, keep);
        if (bound_.forward != nullptr && keep > 0) {
          // One lock, shared by the reader threads of every Stream, so that chunks forwarded by
          // the output and error threads are written one at a time.
          static std::mutex forwarding;
          const std::lock_guard<std::mutex> lock(forwarding);
          std::fwrite(buffer, 1, keep, bound_.forward);
          std::fflush(bound_.forward);
        }
      }
    });
  }
  // Waits for the end of the pipe: every process that held it has ended.
  void Finish() {
    if (reader_.joinable()) reader_.join();
  }
  std::string& kept() { return kept_; }
  std::uint64_t total() const { return total_; }

 private:
  OutputBound bound_;
  Handle read_;
  std::thread reader_;
  std::string kept_;
  std::uint64_t total_ = 0;
};

// Sets NAME=VALUE in this process's environment for as long as it lives,
// so that the worker inherits it.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const std::string& name, const std::string& value) : name_(name) {
    char buffer[32768];
    const DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    // had_ holds only when the old value came back whole in the buffer; otherwise the destructor
    // removes the name instead of restoring it.
    had_ = length > 0 && length < sizeof buffer;
    if (had_) old_.assign(buffer, length);
    ::SetEnvironmentVariableA(name.c_str(), value.c_str());
  }
  // A null value deletes the variable, undoing a name that was not set before.
  ~EnvironmentOverride() { ::SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr); }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// The processes in the job but the worker, which has ended (the job may
// list it a moment longer).
int ProcessesLeft(HANDLE job, DWORD worker) {
  // Room for 256 ids: the one inside the list structure and 255 more right after it in memory,
  // where the call goes on writing.
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[255];
  } ids{};
  ids.list.NumberOfAssignedProcesses = 256;
  // When the job cannot be asked, no process is counted as left.
  if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) return 0;
  int left = 0;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    // The first id sits in the structure's own array; each later one sits in the space that
    // follows it.
    const ULONG_PTR id = i == 0 ? ids.list.ProcessIdList[0] : ids.more[i - 1];
    left += id != worker ? 1 : 0;
  }
  return left;
}

}  // namespace

// Nothing to prepare here: the job object holds every process the worker starts, as the subreaper
// does on Linux.
void PrepareSupervisor() {}

bool ReserveSpace(const std::string& path, std::size_t bytes) {
  Handle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  // Written and taken back: the space was there.
  const std::string zeros(bytes, '\0');
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file.get(), zeros.data(), static_cast<DWORD>(zeros.size()), &written, nullptr) &&
      written == zeros.size();
  LARGE_INTEGER none{};
  ::SetFilePointerEx(file.get(), none, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file.get());
  return ok;
}

WorkerEnd RunWorkerProcess(const WorkerSpec& spec) {
  // The overrides change the supervisor's own environment, and CreateProcessA, given no
  // environment block, passes it on. Clearing them after the start restores the old values.
  std::vector<std::unique_ptr<EnvironmentOverride>> environment;
  for (const auto& [name, value] : spec.environment)
    environment.push_back(std::make_unique<EnvironmentOverride>(name, value));

  Handle job(::CreateJobObjectA(nullptr, nullptr));
  if (job.get() == nullptr) throw HostError(LastError("cannot make a job object for the worker"));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the last handle to the job ends every process in it. An unhandled exception ends a
  // process at once.
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (spec.limits.memoryBytes > 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
    // The limit is clamped to SIZE_MAX, which matters where SIZE_T is 32 bits wide.
    limits.JobMemoryLimit = static_cast<SIZE_T>(std::min<std::uint64_t>(spec.limits.memoryBytes, SIZE_MAX));
  }
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    throw HostError(LastError("cannot set the worker's limits"));
  }

  Stream streams[2] = {Stream(spec.output), Stream(spec.error)};
  Handle output, error;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The worker's standard input is the null device, so any read sees its end at once.
  Handle input(::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!streams[0].Open(output.out()) || !streams[1].Open(error.out())) {
    throw HostError(LastError("cannot make the pipes for a worker"));
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error.get();
  std::string commandLine;
  for (const std::string& argument : spec.arguments) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += Quote(argument);
  }
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  // The worker is started suspended so that it is inside the job before it runs any code or starts
  // a process that would be outside it.
  if (!::CreateProcessA(spec.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
    throw HostError(LastError(("cannot start " + spec.program).c_str()));
  }
  Handle worker(process.hProcess), thread(process.hThread);
  environment.clear();
  // The supervisor's copies of the child's ends are closed so that the pipes end when the worker
  // and everything it started have closed theirs.
  output.Close();
  error.Close();
  input.Close();
  if (!::AssignProcessToJobObject(job.get(), worker.get())) {
    ::TerminateProcess(worker.get(), 1);
    throw HostError(LastError("cannot put the worker in its job object"));
  }
  for (Stream& stream : streams) stream.Start();
  ::ResumeThread(thread.get());

  WorkerEnd end;
  const double limit = spec.limits.timeoutSeconds * 1000.0;
  // For example, 2.5 seconds gives 2500 ms. Limits of 4.0e9 ms or more wait just under INFINITE; a
  // limit of zero only checks.
  const DWORD waitMs = limit >= 4.0e9 ? INFINITE - 1 : static_cast<DWORD>(limit);
  // Any result other than WAIT_TIMEOUT, including a failed wait, is treated as the worker having
  // exited.
  if (::WaitForSingleObject(worker.get(), waitMs) == WAIT_TIMEOUT) {
    ::TerminateJobObject(job.get(), 1);
    ::WaitForSingleObject(worker.get(), 10000);
    end.how = WorkerEnd::How::kTimedOut;
  } else {
    DWORD code = 0;
    ::GetExitCodeProcess(worker.get(), &code);
    end.how = WorkerEnd::How::kExited;
    end.status = code;
    // This is counted before the job is ended below, while the processes the worker left still
    // run.
    end.processesLeft = ProcessesLeft(job.get(), ::GetProcessId(worker.get()));
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION used{};
  if (spec.limits.memoryBytes > 0 && ::QueryInformationJobObject(job.get(), JobObjectExtendedLimitInformation,
                                                                 &used, sizeof used, nullptr)) {
    // Near the limit means 90% of it: with 100 MiB, a peak of 94371840 bytes or more counts as
    // reached.
    end.memoryLimitReached = used.PeakJobMemoryUsed >= limits.JobMemoryLimit / 10 * 9;
  }
  ::TerminateJobObject(job.get(), 1);
  job.Close();
  for (Stream& stream : streams) stream.Finish();
  end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  end.output = std::move(streams[0].kept());
  end.error = std::move(streams[1].kept());
  end.outputBytes = streams[0].total();
  end.errorBytes = streams[1].total();
  return end;
}

}  // namespace host::isolation::detail

namespace host::isolation {

// Workers do not serve here: each job runs in a worker of its own.
struct ServingWorker::Process {};

ServingWorker::ServingWorker() = default;

ServingWorker::~ServingWorker() = default;

// Nothing is kept between jobs here, so there is nothing to end.
void ServingWorker::End() {}

WorkerEnd ServingWorker::RunJob(const WorkerSpec& spec,
                                const std::vector<std::pair<std::string, std::string>>& job) {
  WorkerSpec alone = spec;
  // The job's variables replace spec.environment entirely, rather than being added to it.
  alone.environment = job;
  return detail::RunWorkerProcess(alone);
}

}  // namespace host::isolation

// Runs other people's code in a worker process: this program started again,
// with a time limit, a memory limit, a results channel of its own (a file
// whose name the worker finds in its environment, never its standard
// output), the worker's standard output and error kept within a bound, and
// the end of every process the worker started, however it ended.
//
// On Linux the supervising process is a subreaper: whatever the worker
// leaves behind, also a process that called setsid, becomes its child and is
// ended and reaped. On Windows the worker runs in a job object that ends
// its whole tree when closed and holds its memory limit. One worker runs at
// a time: every child the supervising process has while it waits belongs to
// that worker.
//
// A worker may also serve jobs in turn (ServingWorker): started once, it is
// handed each job's environment and reports each job done, while the
// supervisor holds every job to the limits and ends the worker at the first
// job that does not end as it said; the next job gets a fresh one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host::isolation {

// The host's own trouble (no scratch space, a worker that cannot be
// started): never a finding against the plug-in.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The environment variable that names a worker's results file.
inline constexpr const char* kResultsVariable = "QUAVIX_WORKER_RESULTS";
// The environment variable that tells a serving worker the descriptor its
// jobs come on (WorkerChannel.h).
inline constexpr const char* kJobsVariable = "QUAVIX_WORKER_JOBS";

struct Limits {
  double timeoutSeconds = 60;
  std::uint64_t memoryBytes = 0;  // 0: none
};

// What is kept of one of the worker's output streams: the first `limit`
// bytes, copied to `forward` as they come when it is set.
struct OutputBound {
  std::size_t limit = 64 << 10;
  std::FILE* forward = nullptr;
};

struct WorkerSpec {
  std::string program;
  std::vector<std::string> arguments;                            // argv[0] included
  std::vector<std::pair<std::string, std::string>> environment;  // added to this process's own
  Limits limits;
  OutputBound output, error;
};

struct WorkerEnd {
  enum class How {
    kExited,     // status is the exit status (on Windows also an exception code)
    kSignalled,  // status is the signal (POSIX)
    kTimedOut,   // ended by the supervisor at the time limit
  };
  How how = How::kExited;
  std::uint32_t status = 0;
  std::string results;            // what the worker wrote to its results file, up to a bound
  std::string output, error;      // the first bytes of its standard output and error
  std::uint64_t outputBytes = 0;  // how many it wrote in all
  std::uint64_t errorBytes = 0;
  int processesLeft = 0;            // its descendants still running when it ended by itself
  bool memoryLimitReached = false;  // the system saw it use all the memory it may
  double seconds = 0;
};

// A worker kept between jobs of one kind (the same program, arguments and
// limits): started by the first job, ended by the first job that did not
// end as it said, by End, or when this object goes, with everything it
// started. Where workers cannot serve (Windows), each job runs in a worker
// of its own, as Supervisor::Run without one does.
class ServingWorker {
 public:
  ServingWorker();
  ~ServingWorker();
  ServingWorker(const ServingWorker&) = delete;
  ServingWorker& operator=(const ServingWorker&) = delete;

  // Ends the worker, if one runs, and every process it started; the next
  // job starts a fresh one.
  void End();

 private:
  friend class Supervisor;
  // Hands the job's environment (the results file's included) to the
  // worker, started first as spec says, and waits for the job within the
  // limits. Throws as Supervisor::Run does.
  WorkerEnd RunJob(const WorkerSpec& spec, const std::vector<std::pair<std::string, std::string>>& job);

  struct Process;  // the system's part
  std::unique_ptr<Process> process_;
};

// Prepares this process to supervise, with a scratch folder for the results
// files, removed with everything in it when the supervisor goes: the one
// given, or one it makes in the folder for temporary files (TMPDIR).
// Throws HostError when that cannot be made.
class Supervisor {
 public:
  explicit Supervisor(const std::string& scratchFolder = {});
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Runs one worker to its end and ends every process it started. Throws
  // HostError when the worker cannot be started or its results file cannot
  // be made. A SIGINT, SIGTERM or SIGHUP that comes meanwhile ends the
  // worker's tree, removes the scratch folder and is then taken as it would
  // have been without the supervisor.
  WorkerEnd Run(const WorkerSpec& spec);
  // The same for one job of a serving worker: the job's environment
  // (spec.environment and its results file) handed to the worker, which is
  // started first when none runs; its time limit counts from the hand-over.
  // The answer is as for a worker of its own, its end the job's: exited
  // with the status the worker reported, or the worker's own end.
  WorkerEnd Run(const WorkerSpec& spec, ServingWorker& serving);

  const std::string& ScratchFolder() const { return scratch_; }

  // Removes path, with everything in it, when the supervisor goes, also
  // when an ending signal interrupts a worker: a worker's staged results.
  void RemoveWhenDone(const std::string& path) { removals_.push_back(path); }

 private:
  WorkerEnd Run(const WorkerSpec& spec, ServingWorker* serving);
  void RemoveAll();
  // The results file of the next worker or job, made with room reserved.
  std::string MakeResultsFile();

  std::string scratch_;
  std::vector<std::string> removals_;
  int runs_ = 0;
};

// The file of the running program.
std::string OwnProgramPath();

// "SIGSEGV", "signal 40".
std::string SignalName(std::uint32_t signal);
// "exception 0xC0000005 (access violation)".
std::string WindowsExceptionName(std::uint32_t code);
// Whether an exit status is a Windows exception code (the high bits set).
inline bool IsWindowsException(std::uint32_t code) { return code >= 0xC0000000u || code == 0x80000003u; }

}  // namespace host::isolation

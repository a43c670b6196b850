// The worker's side of supervision: the results file it reports in, one
// line at a time, and what the supervisor needs to know about the plug-in
// besides what the worker's own code reports: which of its entry points was
// running, and whether an allocation failed.
//
// Lines are "WORD TEXT". The words the worker's code and the plug-in module
// write for every kind of worker:
//
//   enter NAME    the module's code starts: "load", an entry point's name, "unload"
//   leave NAME    and returns to the host
//   memory        an allocation failed (the process ends right after)
//   host-error TEXT   the worker could not do its work for a reason of the host's
//   exit N        the worker is about to end with status N: everything it had to
//                 do is done and reported
//
// Other words belong to the kind of work (a validator test, an invoke).
//
// A serving worker (Supervisor.h) has a results file for each job: each
// job's environment names its own.
#pragma once

#include <cstddef>
#include <string>

namespace host::isolation {

// A worker that cannot write its results says this on standard error and
// ends with this status.
inline constexpr const char* kChannelLost = "quavix-host: worker: cannot write its results file:";
inline constexpr int kChannelLostStatus = 125;

class WorkerChannel {
 public:
  // The channel this process was handed (kResultsVariable), which it then
  // takes out of its environment so that processes the plug-in starts do
  // not inherit it; a serving worker's next job names a file of its own,
  // which then takes the place of the last. Without one, lines go to
  // standard output, for a worker started by hand. Throws HostError when
  // the file cannot be opened.
  static WorkerChannel& Open();
  // Whether a supervisor started this process as its worker.
  static bool Supervised();

  // Writes one line straight to the file (no buffer: the process may end
  // on the next instruction). Line ends in text become spaces. A line that
  // cannot be written ends the process (kChannelLost).
  void Line(const std::string& word, const std::string& text = "");

  // One line for each line of text, all written at once.
  void Lines(const std::string& word, const std::string& text);

  // The worker's last line: it ends with status on return.
  int Exit(int status);

 private:
  explicit WorkerChannel(int descriptor) : descriptor_(descriptor) {}
  void Write(const std::string& lines);
  int descriptor_;
};

// The jobs of a serving worker, one after another, on the descriptor the
// supervisor handed it (kJobsVariable).
class ServedJobs {
 public:
  // The jobs of this process, the variable taken out of its environment;
  // null when it serves none.
  static ServedJobs* Open();

  // Waits for the next job and puts its environment in place, in the
  // folder and with the file mode mask this worker started with. False
  // when there are no more: the supervisor is done with this worker.
  bool Next();
  // Tells the supervisor that the job ended with status (its results all
  // written). A worker asks to take no more when it has grown by more than
  // kGrowthLimit since its first job, so that each job has about the
  // memory a fresh worker would give it, or when it runs a thread besides
  // its own, which the next job would share.
  void Done(int status);

  static constexpr std::size_t kGrowthLimit = std::size_t{64} << 20;

 private:
  explicit ServedJobs(int descriptor);
  int descriptor_;
  int startFolder_ = -1;  // a descriptor of the folder it started in
  unsigned startMask_ = 0;
  std::size_t firstSize_ = 0;  // the address space in use after the first job
};

// For a worker, before the plug-in is loaded: a crash leaves no core file
// and, on Windows, opens no window; a failed allocation is reported as
// "memory" on the channel and ends the process; the plug-in module reports
// its entry points as "enter" and "leave".
void PrepareWorker(WorkerChannel& channel);

}  // namespace host::isolation

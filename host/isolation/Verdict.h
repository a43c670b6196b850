// What the plug-in did, read from the way its worker ended and from what
// the worker reported (WorkerChannel.h): one wording for every command that
// runs a plug-in in a worker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/isolation/Supervisor.h"

namespace host::isolation {

struct Verdict {
  enum class Fault {
    kNone,           // the worker did its work and ended as it said it would
    kCrash,          // a signal, an exception, an exit of its own, a sanitizer's crash report
    kSanitizer,      // another sanitizer report
    kHang,           // the time limit
    kMemory,         // the memory limit
    kLeftProcesses,  // processes it started were still running after the worker ended
    kHostError,      // the host's own trouble, before the plug-in was loaded or reported as such
  };
  Fault fault = Fault::kNone;
  std::string text;    // "the plug-in crashed: SIGSEGV during its command"; empty for kNone
  int exitStatus = 0;  // kNone: the status the worker ended with, as it reported it
};

// The verdict on one worker's end.
Verdict Judge(const WorkerEnd& end, const Limits& limits);

// Calls each(word, text) for each line of a worker's results.
void ForEachResult(const std::string& results,
                   const std::function<void(std::string_view, std::string_view)>& each);

// The sanitizer's own line in the standard error ("ERROR: AddressSanitizer:
// heap-use-after-free ...", "... runtime error: ..."), without the process
// number, or empty.
std::string SanitizerLine(const std::string& error);

// "12 s", "2.5 s"; "256 MiB".
std::string Seconds(double seconds);
std::string MiB(std::uint64_t bytes);

}  // namespace host::isolation

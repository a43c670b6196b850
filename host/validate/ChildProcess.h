// Runs the validator's own program again for one test, with a time limit,
// its standard output and error going to files, so that a crash or a hang
// of the plug-in ends that process and not the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::validate {

struct ChildResult {
  enum class End {
    kExited,      // code is the exit status
    kSignalled,   // code is the signal (POSIX)
    kTimedOut,    // stopped after the time limit
    kNotStarted,  // the program could not be started; error says why
  };
  End end = End::kNotStarted;
  std::uint32_t code = 0;
  std::string out, err;  // what it wrote, each cut at the reader's limit
  double seconds = 0;
  std::string error;
};

// Runs program with the arguments (argv[0] included), standard input empty.
// Output and error go to files in scratchDir, read back at most maxOutput
// and maxError bytes each. The process (and on POSIX its process group) is
// killed when it outlives timeoutSeconds.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds,
                     const std::string& scratchDir, std::size_t maxOutput, std::size_t maxError);

// The file of the running program.
std::string OwnProgramPath();

// For a test process, before the plug-in is loaded: a crash leaves no core
// file and, on Windows, opens no window (no error box, no debugger): the
// process ends with the exception code after one line on standard error.
void PrepareTestProcess();

// "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)".
std::string DescribeSignal(std::uint32_t signal);
std::string DescribeWindowsException(std::uint32_t code);
// Whether an exit status is a Windows exception code (the high bits set).
inline bool IsWindowsException(std::uint32_t code) { return code >= 0xC0000000u || code == 0x80000003u; }

}  // namespace host::validate

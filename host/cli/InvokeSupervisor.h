// quavix-host invoke as a supervisor and a worker. The supervisor starts
// this program again with the same command line; the worker reads the
// score, loads the plug-in, runs its command and writes the output (and the
// report) into staging folders beside their places, reporting on its
// results channel. Only a worker that did all of that and ended as it said
// gets its output renamed into place and its summary printed. Anything
// else is exit status 3 with one line that says what the plug-in did, and
// no output; the host's own trouble is exit status 2.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace host::cli {

struct IsolationOptions {
  double timeoutSeconds = 60;
  std::uint64_t memoryLimitMiB = 2048;  // 0: none
};

// Adds --timeout and --memory-limit to the invoke command.
void AddIsolationOptions(CLI::App& invoke, IsolationOptions& options);

// Runs invoke supervised. In the worker, output and reportFolder (empty:
// no report) are pointed at their staged places before invoke() runs the
// command in this process; in the supervisor, invoke is not called. The
// process exit status.
int RunInvokeIsolated(const IsolationOptions& options, int argc, char** argv, std::string& output,
                      std::string& reportFolder, const std::function<int()>& invoke);

}  // namespace host::cli

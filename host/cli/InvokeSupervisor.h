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
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace host::isolation {
class ServingWorker;
}

namespace host::cli {

struct IsolationOptions {
  double timeoutSeconds = 60;
  std::uint64_t memoryLimitMiB = 2048;  // 0: none
};

// Adds --timeout and --memory-limit to the invoke command.
void AddIsolationOptions(CLI::App& invoke, IsolationOptions& options);

// The worker's part: when this process is a supervised worker, points
// input (for a worker of a batch), output and reportFolder (empty: no
// report) at what the supervisor gave it and runs invoke() in this process,
// reporting on the results channel; answers the process exit status. Empty
// when this process is no worker. A serving worker does that for each
// score it is handed, until the supervisor is done with it.
std::optional<int> RunInvokeWorker(std::string& input, std::string& output, std::string& reportFolder,
                                   const std::function<int()>& invoke);

// Whether this process is a worker that serves one score after another,
// which keeps the plug-in loaded between them.
bool ServesScores();

// One score for a worker: read from input, written to output (with its
// report, when reportFolder is set), both whole or not at all.
struct ScoreJob {
  std::string input;         // empty: the one the command line names
  std::string output;        // empty: nothing is written (a dry run)
  std::string reportFolder;  // empty: no report
  std::string backup;        // the input kept here when output replaces it; empty: not kept
  bool json = false;         // the worker prints JSON lines
};

// Where a supervised score's lines go: what the command prints, the host's
// messages, and what the plug-in prints on its standard output and error
// (null: kept, and added to err once the worker ends).
struct ScoreStreams {
  std::ostream& out;
  std::ostream& err;
  std::FILE* pluginOut = nullptr;
  std::FILE* pluginErr = nullptr;
};

// Runs the job in a supervised worker, this program started again with
// the same command line (or in the serving worker, which is ended unless
// the score succeeded), and puts what it wrote in place once it ended as
// it said. The exit status of the score.
int SuperviseScore(const IsolationOptions& options, int argc, char** argv, const ScoreJob& job,
                   ScoreStreams& streams, isolation::ServingWorker* serving = nullptr);

// Runs invoke supervised, one score: the worker's part in a worker,
// SuperviseScore with the process's own streams in the supervisor. The
// process exit status.
int RunInvokeIsolated(const IsolationOptions& options, int argc, char** argv, std::string& input,
                      std::string& output, std::string& reportFolder, const ScoreJob& job,
                      const std::function<int()>& invoke);

}  // namespace host::cli

// quavix-host invoke over many scores: files and folders, each result
// under its own name in an output folder or in place of its input, a few
// scores at once, past any that fails, with a summary and one exit status.
//
// Every score runs in a supervised worker, as a single invoke does: one
// that serves the supervising process's scores in turn (the plug-in loaded
// once), each with a fresh document and the same limits, and is replaced
// after any score that did not succeed. A supervising process runs one
// worker at a time (every child it has while it waits belongs to that
// worker), so --jobs N runs N supervising lanes: this process alone for one job, else N processes forked from
// it, which take scores from a shared queue and send back what each printed. Scores are reported in input
// order whatever order they finish in.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/cli/Commands.h"

namespace host::cli {

// Adds --output-dir, --in-place, --backup, --jobs and --shard; `output` is
// -o, which they exclude.
void AddBatchOptions(CLI::App& command, InvokeOptions& invoke, CLI::Option* output);

// The scores the inputs name, sorted, each once: a file as given, a folder's
// files ending in .musicxml, .xml or .mxl (any case; not its subfolders,
// nor hidden files). A name that is neither stays, to fail as that score.
std::vector<std::string> ScoresOf(const std::vector<std::string>& inputs);

// Share `index` (from 1) of `count` equal shares of the scores, in order:
// together the shares hold each score exactly once.
std::vector<std::string> ShareOf(const std::vector<std::string>& scores, std::size_t index,
                                 std::size_t count);

// Runs the batch; in a worker, the one score it was given (invokeHere).
support::ExitStatus RunInvokeBatch(Options& options, const std::function<int()>& invokeHere);

}  // namespace host::cli

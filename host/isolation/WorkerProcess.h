// The part of supervision each system does its own way: starting the
// worker, waiting for it within the limits while keeping its output, and
// ending every process it started.
#pragma once

#include <string>

#include "host/isolation/Supervisor.h"

namespace host::isolation::detail {

// An ending signal came while a worker ran; its tree has been ended.
struct Interrupted {
  int signal;
};

// Once per process, before the first worker: on Linux, become the
// subreaper of everything the workers start.
void PrepareSupervisor();

// Runs the worker as spec says (its environment already names the results
// file) and fills everything in the answer but the results. Throws
// HostError when it cannot be started, Interrupted when an ending signal
// came.
WorkerEnd RunWorkerProcess(const WorkerSpec& spec);

// Space for the results file before the worker starts, so that a full
// scratch folder is found as the host's trouble rather than as a worker
// that reported nothing. False when there is none.
bool ReserveSpace(const std::string& path, std::size_t bytes);

}  // namespace host::isolation::detail

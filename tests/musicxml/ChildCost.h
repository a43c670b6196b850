// What a piece of work costs, measured in a child process of its own: how
// far its resident memory grew past the parent's at the fork, and the CPU
// time it took. The child is killed when it runs past a time limit, so a
// test that checks a bound cannot hang when the bound is broken. Bounds
// checked against these should be generous: they tell work that follows
// what a file holds from work that follows what it declares, orders of
// magnitude apart.
//
// Windows has no fork: there the work runs in the test's own process, for
// its answer only, and the bounds are left to the native run.
#pragma once

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <functional>

namespace qxtest {

struct ChildCost {
  bool succeeded = false;  // the work answered true, within the time limit
  bool measured = false;   // memoryGrowthKb and cpuSeconds were measured
  long memoryGrowthKb = 0;
  double cpuSeconds = 0;
};

#if defined(_WIN32)
inline ChildCost CostInChild(const std::function<bool()>& work, unsigned) {
  ChildCost cost;
  cost.succeeded = work();
  return cost;
}
#else

// The parent's resident memory now, in kB.
inline long ResidentKb() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline ChildCost CostInChild(const std::function<bool()>& work, unsigned timeLimitSeconds) {
  const long before = ResidentKb();
  const pid_t child = fork();
  if (child == 0) {
    alarm(timeLimitSeconds);  // past the limit the child dies of SIGALRM
    _exit(work() ? 0 : 1);
  }
  ChildCost cost;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return cost;
  cost.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.measured = true;
  cost.memoryGrowthKb = usage.ru_maxrss - before;
  cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return cost;
}
#endif

}  // namespace qxtest

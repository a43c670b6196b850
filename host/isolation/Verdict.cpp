/*
 * Turns a worker's end and the lines it reported into one Verdict. ReadReport folds the results,
 * through ForEachResult, into a stack of entry points still open, flags and the exit status the
 * worker announced. Judge then checks in a fixed order: time limit, memory, a host-error line, a
 * lost channel, a clean end, a sanitizer line, and last a crash by signal, exception or exit
 * status. Its verdict helper turns any fault into a host error when the plug-in's code never ran.
 * Seconds and MiB format limits for the texts.
 */
#include "host/isolation/Verdict.h"

#include "host/isolation/WorkerChannel.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host::isolation {
namespace {

// What the plug-in was doing, from the entry point that had not returned.
std::string During(const std::string& open) {
  if (open == "load") return "while it was loaded";
  if (open == "unload") return "while it was unloaded";
  if (open == "QuavixExtensionVersion") return "during its version handshake";
  if (open == "QuavixExtensionInit") return "during its init";
  if (open == "QuavixExtensionEnumerate") return "while it listed its menu";
  if (open == "QuavixExtensionInvoke") return "during its command";
  if (open == "QuavixExtensionTerminate") return "during its terminate";
  if (open == "QuavixExtensionGetMenuStatus") return "while it answered its menu status";
  // An empty name means no entry point was open when the worker ended.
  if (open.empty()) return "outside its entry points";
  return "in " + open;
}

// What the worker reported about itself and the plug-in.
struct Report {
  bool loaded = false;            // the module's code ran at some point
  // A stack: for enter load, enter QuavixExtensionInit, leave QuavixExtensionInit, it holds just
  // load, and the end reads "while it was loaded".
  std::vector<std::string> open;  // entry points entered and not returned from
  bool memory = false;
  std::string hostError;
  bool exitSaid = false;
  int exitStatus = 0;
};

Report ReadReport(const std::string& results) {
  Report report;
  ForEachResult(results, [&report](std::string_view word, std::string_view text) {
    if (word == "enter") {
      report.loaded = true;
      report.open.emplace_back(text);
    } else if (word == "leave") {
      // A leave that does not match the innermost open entry is ignored, so the stack keeps that
      // entry.
      if (!report.open.empty() && report.open.back() == text) report.open.pop_back();
    } else if (word == "memory") {
      report.memory = true;
    } else if (word == "host-error") {
      report.hostError = std::string(text);
    } else if (word == "exit") {
      report.exitSaid = true;
      // Text that is not a number reads as 0.
      report.exitStatus = std::atoi(std::string(text).c_str());
    }
  });
  return report;
}

// Matched against the single sanitizer line, not the whole standard error.
bool SanitizerCrash(const std::string& line) {
  return line.find("SEGV") != std::string::npos || line.find("stack-overflow") != std::string::npos;
}

bool SanitizerMemory(const std::string& line) {
  return line.find("rss limit exhausted") != std::string::npos ||
         line.find("out of memory") != std::string::npos ||
         line.find("allocation-size-too-big") != std::string::npos;
}

}  // namespace

void ForEachResult(const std::string& results,
                   const std::function<void(std::string_view, std::string_view)>& each) {
  std::string_view rest = results;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A last line without its newline is dropped rather than read half-written.
    if (end == std::string_view::npos) break;  // a line cut short by the end of the process
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // A line without a space is all word with empty text: "memory" gives ("memory", "").
    const std::size_t space = line.find(' ');
    each(line.substr(0, space),
         space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
  }
}

// The marks are tried in this order, and the first one found anywhere wins, even if another
// appears earlier in the text; the line runs from the newline before the mark to the one after.
std::string SanitizerLine(const std::string& error) {
  static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                       "ERROR: UndefinedBehaviorSanitizer", "runtime error:"};
  for (const char* mark : kMarks) {
    const std::size_t at = error.find(mark);
    if (at == std::string::npos) continue;
    std::size_t begin = error.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    const std::size_t end = error.find('\n', at);
    std::string line = error.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // "==1234==ERROR: ..." without the process number.
    if (line.rfind("==", 0) == 0) {
      const std::size_t close = line.find("==", 2);
      if (close != std::string::npos) line.erase(0, close + 2);
    }
    return line;
  }
  return {};
}

std::string Seconds(double seconds) {
  char text[32];
  // %g drops trailing zeros: 12 gives "12 s", 2.5 gives "2.5 s".
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

std::string MiB(std::uint64_t bytes) {
  char text[32];
  // 268435456 bytes divided by 1048576 give "256 MiB"; a limit of 0 gives "0 MiB".
  std::snprintf(text, sizeof text, "%g MiB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

Verdict Judge(const WorkerEnd& end, const Limits& limits) {
  const Report report = ReadReport(end.results);
  // A worker that said it was done ended otherwise afterwards: at exit,
  // after the module was unloaded.
  const std::string during = report.exitSaid && report.open.empty()
                                 ? std::string("after its work was done")
                                 : During(report.open.empty() ? std::string() : report.open.back());
  const std::string sanitizer = SanitizerLine(end.error);
  // The end counts as said only when the process exited by itself with the status its exit line
  // announced: a worker that reported "exit 0" but ended with status 1 did not.
  const bool endedAsSaid = end.how == WorkerEnd::How::kExited && report.exitSaid &&
                           static_cast<int>(end.status) == report.exitStatus;
  const auto verdict = [&report](Verdict::Fault fault, const std::string& plugin, const std::string& host) {
    // Before the plug-in's code ever ran, only the host can be at fault.
    if (!report.loaded) return Verdict{Verdict::Fault::kHostError, host, 0};
    return Verdict{fault, plugin, 0};
  };

  // Checked first: a worker ended at the time limit never ended as it said.
  if (end.how == WorkerEnd::How::kTimedOut) {
    // Out of the plug-in's code (reading or writing a large score), the
    // time limit is the host's to answer for.
    if (report.loaded && report.open.empty()) {
      return Verdict{Verdict::Fault::kHostError,
                     "the worker did not finish within " + Seconds(limits.timeoutSeconds) +
                         " (--timeout), outside the plug-in's code",
                     0};
    }
    return verdict(Verdict::Fault::kHang,
                   "the plug-in did not finish within " + Seconds(limits.timeoutSeconds),
                   "the worker did not finish within " + Seconds(limits.timeoutSeconds) +
                       " (--timeout), before the plug-in was loaded");
  }
  // Any of the three signs of memory counts, but only for a worker that did not end as it said.
  if (!endedAsSaid && (report.memory || SanitizerMemory(sanitizer) || end.memoryLimitReached)) {
    return verdict(Verdict::Fault::kMemory,
                   "the plug-in exceeded the memory limit of " + MiB(limits.memoryBytes) + " " + during,
                   "the worker needed more than the memory limit of " + MiB(limits.memoryBytes) +
                       " (--memory-limit) before the plug-in was loaded");
  }
  // A host-error line outranks every later check but not the time limit or memory.
  if (!report.hostError.empty()) return Verdict{Verdict::Fault::kHostError, report.hostError, 0};
  // A worker that could not write its results ends with kChannelLostStatus and writes kChannelLost
  // to standard error; its text becomes the host error.
  if (!endedAsSaid && end.how == WorkerEnd::How::kExited && end.status == kChannelLostStatus) {
    const std::size_t at = end.error.find(kChannelLost);
    if (at != std::string::npos) {
      // The worker's line without the program's name.
      const std::size_t from = end.error.find(' ', at) + 1;
      return Verdict{Verdict::Fault::kHostError, end.error.substr(from, end.error.find('\n', at) - from), 0};
    }
  }
  // A clean end with no sanitizer line is kNone unless processes it started were still running.
  if (endedAsSaid && sanitizer.empty()) {
    if (end.processesLeft > 0) {
      return Verdict{Verdict::Fault::kLeftProcesses,
                     "the plug-in left " + std::to_string(end.processesLeft) +
                         (end.processesLeft == 1 ? " process" : " processes") + " running",
                     0};
    }
    return Verdict{Verdict::Fault::kNone, "", report.exitStatus};
  }
  // Reached also by a worker that ended as said but printed a sanitizer line, as a leak report at
  // exit would.
  if (!sanitizer.empty()) {
    if (SanitizerCrash(sanitizer)) {
      return verdict(Verdict::Fault::kCrash, "the plug-in crashed: " + sanitizer,
                     "the worker crashed before the plug-in was loaded: " + sanitizer);
    }
    return verdict(Verdict::Fault::kSanitizer, sanitizer, "the host's own code: " + sanitizer);
  }
  // The status reads as a signal first, then as a Windows exception code, and otherwise as a plain
  // exit status.
  std::string how;
  if (end.how == WorkerEnd::How::kSignalled) {
    how = "crashed: " + SignalName(end.status);
  } else if (IsWindowsException(end.status)) {
    how = "crashed: " + WindowsExceptionName(end.status);
  } else {
    how = "ended the process with status " + std::to_string(end.status);
  }
  // With signal 11 during the command this gives "the plug-in crashed: SIGSEGV during its
  // command"; with status 3, "the plug-in ended the process with status 3 during its command".
  return verdict(Verdict::Fault::kCrash, "the plug-in " + how + " " + during,
                 "the worker " + how + " before the plug-in was loaded");
}

}  // namespace host::isolation

/*
 * Runs invoke over many scores. RunInvokeBatch first gives RunInvokeWorker the chance to handle
 * the process by itself. It then checks where results go, expands folders into sorted, distinct
 * score paths with ScoresOf, applies an optional shard, and refuses output names that collide.
 * Each score runs through Batch::Run, which supervises it and captures its printed text into a
 * ScoreResult. Report prints each result in input order as it arrives, then the summary. Outside
 * Windows, more than one job forks lanes through RunLanes: they take score indices from one pipe
 * and send framed results back on pipes of their own. Otherwise scores run one after another in
 * this process.
 */
#include "host/cli/InvokeBatch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "host/cli/ChangeLines.h"
#include "host/cli/InvokeSupervisor.h"
#include "host/isolation/Supervisor.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/support/Escape.h"
#include "host/support/FileError.h"
#include "host/support/NumberOptions.h"
#include "host/support/Numbers.h"
#include "host/support/Terminal.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace host::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using support::kClearLine;

// "I/N" with 1 <= I <= N; nothing when the text is not that.
std::optional<std::pair<std::size_t, std::size_t>> ReadShard(const std::string& text) {
  // The count is parsed first because it is the upper bound for the index: "2/5" gives (2, 5),
  // while "0/5" and "6/5" fail.
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto count = support::ParseWholeNumber(std::string_view(text).substr(slash + 1), 1, 1000000);
  if (!count) return std::nullopt;
  const auto index = support::ParseWholeNumber(std::string_view(text).substr(0, slash), 1, *count);
  if (!index) return std::nullopt;
  return std::pair{static_cast<std::size_t>(*index), static_cast<std::size_t>(*count)};
}

// Names that start with a dot are skipped. The extension is compared in lower case, so "Song.MXL"
// counts as a score.
bool IsScoreName(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name.front() == '.') return false;
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".musicxml" || extension == ".xml" || extension == ".mxl";
}

// One score's run, as the batch reports it.
struct ScoreResult {
  // Zero means the score succeeded; any other value is that score's exit status.
  int status = 0;
  std::string out;  // what invoke printed for it
  std::string err;  // messages, and what the plug-in printed
};

// What a batch does with each score.
struct Batch {
  // These are references, so the options must outlive the batch.
  const Options& options;
  const InvokeOptions& invoke;
  std::vector<std::string> scores;
  // The worker that serves this supervising process's scores in turn.
  mutable isolation::ServingWorker serving{};

  // A dry run has no output. In place, the output is the input itself. Otherwise the input's file
  // name goes into the output folder, so score "a/b.xml" with folder "out" gives "out/b.xml".
  std::string OutputOf(const std::string& score) const {
    if (invoke.dryRun) return {};
    if (invoke.inPlace) return score;
    return (fs::path(invoke.outputDirectory) / fs::path(score).filename()).string();
  }

  // Failures during supervision become a message and kExitFailure in this score's result, so one
  // score cannot stop the batch. A backup is set only for an in-place run with a suffix that
  // writes.
  ScoreResult Run(const std::string& score) const {
    ScoreResult result;
    std::ostringstream out, err;
    ScoreStreams streams{out, err};
    ScoreJob job;
    job.input = score;
    job.output = OutputOf(score);
    job.json = invoke.json;
    if (invoke.inPlace && !invoke.backupSuffix.empty() && !invoke.dryRun)
      job.backup = score + invoke.backupSuffix;
    try {
      result.status = SuperviseScore(invoke.isolation, options.argc, options.argv, job, streams, &serving);
    } catch (const isolation::HostError& error) {
      err << "quavix-host: host error (the host's own trouble, not the plug-in's): " << error.what() << '\n';
      result.status = support::kExitFailure;
    } catch (const std::exception& error) {
      err << "quavix-host: " << error.what() << '\n';
      result.status = support::kExitFailure;
    }
    result.out = out.str();
    result.err = err.str();
    return result;
  }
};

// Each line of text, with the score named where the line does not name it.
std::string Named(const std::string& text, const std::string& score, bool messages) {
  // With messages set, a line that already carries the host prefix gets the score inserted after
  // it, unless the score is already named there. So "quavix-host: cannot read" becomes
  // "quavix-host: a.xml: cannot read". Every other line is prefixed "score: ". Each line ends with
  // a newline, including a last line that had none.
  const std::string host = "quavix-host: ";
  std::string named;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (messages && line.rfind(host, 0) == 0) {
      const std::string rest = line.substr(host.size());
      named += rest.rfind(score + ":", 0) == 0 ? line : host + score + ": " + rest;
    } else {
      named += score + ": " + line;
    }
    named += '\n';
    at = end + 1;
  }
  return named;
}

// Prints the scores' results in input order as they come, with a progress
// line on a terminal, and the summary at the end.
class Report {
 public:
  // results_ holds one empty slot per score until that score's result arrives. The progress bar is
  // shown only when standard error is a terminal and the run is not quiet.
  Report(const Batch& batch) : batch_(batch), results_(batch.scores.size()) {
    progress_ = support::StandardErrorIsTerminal() && !batch.invoke.quiet;
    ShowProgress();
  }

  void Add(std::size_t index, ScoreResult result) {
    // An index out of range or already filled is ignored, so a result counts only once.
    if (index >= results_.size() || results_[index]) return;
    ++done_;
    if (result.status != 0) ++failed_;
    results_[index] = std::move(result);
    if (progress_) std::cerr << kClearLine;
    // Prints only the unbroken run from printed_ onward: if score 2 arrives before 0 and 1, it
    // waits until both of them have arrived.
    for (; printed_ < results_.size() && results_[printed_]; ++printed_) Print(printed_);
    ShowProgress();
  }

  // The summary, and the batch's exit status: 0 when every score succeeded,
  // else the highest status of those that failed (3 the plug-in's fault).
  int Finish(double seconds) {
    // Any score with no result, such as one left by a lane that ended early, is recorded as a host
    // error so that it counts as failed.
    for (std::size_t i = 0; i < results_.size(); ++i) {
      if (!results_[i])
        Add(i, {support::kExitFailure, "",
                "quavix-host: host error: the process that ran it ended before it reported\n"});
    }
    if (progress_) std::cerr << kClearLine << std::flush;
    int status = 0;
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < results_.size(); ++i) {
      status = std::max(status, results_[i]->status);
      if (results_[i]->status != 0) failed.push_back(batch_.scores[i]);
    }
    // A quiet run in which everything succeeded prints no summary but still returns the status.
    if (batch_.invoke.quiet && failed.empty()) return status;
    std::ostream& out = std::cout;
    const std::size_t count = results_.size();
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", seconds);
    if (batch_.invoke.json) {
      out << "{\"summary\":{\"files\":" << count << ",\"succeeded\":" << count - failed.size()
          << ",\"failed\":" << failed.size() << ",\"failedFiles\":[";
      for (std::size_t i = 0; i < failed.size(); ++i) out << (i ? "," : "") << support::JsonString(failed[i]);
      out << "],\"dryRun\":" << (batch_.invoke.dryRun ? "true" : "false") << ",\"seconds\":" << time
          << "}}\n";
    } else {
      out << count << (count == 1 ? " file: " : " files: ") << count - failed.size() << " succeeded, "
          << failed.size() << " failed";
      if (batch_.invoke.dryRun) out << ", nothing written (dry run)";
      out << " in " << time << " s\n";
    }
    out << std::flush;
    return status;
  }

 private:
  void Print(std::size_t index) {
    const ScoreResult& result = *results_[index];
    const std::string& score = batch_.scores[index];
    // Messages always go to standard error, with the score named on each line.
    if (!result.err.empty()) std::cerr << Named(result.err, score, true);
    if (batch_.invoke.json) {
      // In JSON mode each line already carries its file, so the text goes out unchanged, followed
      // by a failure line when the score failed.
      std::cout << result.out;
      if (result.status != 0) PrintScoreFailure(std::cout, score, result.status, result.err);
    } else if (!result.out.empty()) {
      std::cout << Named(result.out, score, false);
    }
    std::cout << std::flush;
    std::cerr << std::flush;
  }

  void ShowProgress() {
    if (!progress_) return;
    constexpr std::size_t kWidth = 30;
    const std::size_t count = results_.size();
    // For example, 7 of 20 scores done fills 7*30/20 = 10 '#' and 20 '.'; with no scores the bar
    // is shown full. No newline follows, so the next kClearLine can overwrite the bar.
    const std::size_t filled = count == 0 ? kWidth : done_ * kWidth / count;
    std::cerr << '[' << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done_ << '/'
              << count << " files";
    if (failed_ > 0) std::cerr << ", " << failed_ << " failed";
    std::cerr << std::flush;
  }

  const Batch& batch_;
  std::vector<std::optional<ScoreResult>> results_;
  // printed_ is the index of the next result waiting to be printed in order.
  std::size_t done_ = 0, failed_ = 0, printed_ = 0;
  bool progress_ = false;
};

#if !defined(_WIN32)
// The lanes: processes forked from this one, each a supervisor of its own
// that takes score numbers from one pipe (a 4-byte write and read is never
// split, so each number goes to exactly one lane) and sends back each
// score's result on a pipe of its own.
struct Frame {
  // The header of each result on a lane's pipe: index into scores, exit status, then the byte
  // counts of the out and err text that follow it.
  std::uint32_t index, status, outBytes, errBytes;
};

// Loops over partial writes and retries when a signal interrupts. It returns false on an error or
// a zero-byte write.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Each 4-byte read is one score index. End of file, meaning the queue's write end was closed, or a
// short read ends the lane. So does a failed write of a result. _exit leaves without running the
// forked copy's exit handlers or flushing its copied stdio buffers.
[[noreturn]] void RunLane(const Batch& batch, int queue, int results) {
#if defined(__linux__)
  // A lane ends, its worker's tree first, when the batch's process goes.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  for (;;) {
    std::uint32_t index = 0;
    const ssize_t got = ::read(queue, &index, sizeof index);
    if (got < 0 && errno == EINTR) continue;
    if (got != sizeof index) break;
    const ScoreResult result = batch.Run(batch.scores[index]);
    const Frame frame{index, static_cast<std::uint32_t>(result.status),
                      static_cast<std::uint32_t>(result.out.size()),
                      static_cast<std::uint32_t>(result.err.size())};
    if (!WriteAll(results, reinterpret_cast<const char*>(&frame), sizeof frame) ||
        !WriteAll(results, result.out.data(), result.out.size()) ||
        !WriteAll(results, result.err.data(), result.err.size()))
      break;
  }
  batch.serving.End();
  ::_exit(0);
}

void RunLanes(const Batch& batch, Report& report, std::size_t lanes) {
  int queue[2];
  // O_CLOEXEC keeps the pipe out of any program a lane executes.
  if (::pipe2(queue, O_CLOEXEC) != 0) throw isolation::HostError("cannot make the batch's queue");
  struct Lane {
    pid_t pid = -1;
    int results = -1;
    std::string buffer;
  };
  std::vector<Lane> running(lanes);
  // A queue whose lanes all ended is an error to report, not a signal that
  // ends this process; the lanes' workers get the default back.
  struct IgnorePipeSignal {
    struct sigaction saved {};
    IgnorePipeSignal() {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGPIPE, &ignore, &saved);
    }
    ~IgnorePipeSignal() { ::sigaction(SIGPIPE, &saved, nullptr); }
  } ignorePipe;
  // Buffered output is flushed before forking, so the children do not print copies of it.
  std::cout << std::flush;
  std::cerr << std::flush;
  std::fflush(nullptr);
  for (Lane& lane : running) {
    int results[2];
    // The parent closes each lane's write end right after the fork. Later lanes therefore never
    // inherit it, and a lane's pipe reaches end of file when that lane exits.
    if (::pipe2(results, O_CLOEXEC) != 0) throw isolation::HostError("cannot make a pipe for a lane");
    const pid_t pid = ::fork();
    if (pid < 0) throw isolation::HostError("cannot start a lane of the batch");
    if (pid == 0) {
      ::close(queue[1]);
      ::close(results[0]);
      // A new lane keeps no copy of the read ends that belong to the lanes started before it.
      for (const Lane& other : running) {
        if (other.results >= 0) ::close(other.results);
      }
      RunLane(batch, queue[0], results[1]);
    }
    ::close(results[1]);
    ::fcntl(results[0], F_SETFL, O_NONBLOCK);
    lane.pid = pid;
    lane.results = results[0];
  }
  ::close(queue[0]);
  ::fcntl(queue[1], F_SETFL, O_NONBLOCK);
  // next is the index of the next score to hand out.
  std::uint32_t next = 0;
  const auto total = static_cast<std::uint32_t>(batch.scores.size());
  for (;;) {
    std::vector<pollfd> watched;
    // The queue is watched for room only while indices remain to be sent.
    if (next < total) watched.push_back({queue[1], POLLOUT, 0});
    for (const Lane& lane : running) {
      if (lane.results >= 0) watched.push_back({lane.results, POLLIN, 0});
    }
    // Nothing left to watch means the queue is closed and every lane's pipe is at end of file.
    if (watched.empty()) break;
    // On a poll error other than an interrupt the loop stops; Finish then records the missing
    // scores as failed.
    if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
    while (next < total) {
      // The queue is nonblocking, so a full pipe stops this loop and the remaining indices wait
      // for the next round of poll.
      if (::write(queue[1], &next, sizeof next) == sizeof next) {
        ++next;
      } else {
        // No lane is left to read the rest (EPIPE): they are reported as
        // never run.
        if (errno == EPIPE) next = total;
        break;
      }
    }
    // Closing the write end lets each lane read to end of file once the queue is drained, and then
    // exit.
    if (next == total && queue[1] >= 0) {
      ::close(queue[1]);  // the lanes read to its end and go
      queue[1] = -1;
    }
    for (Lane& lane : running) {
      if (lane.results < 0) continue;
      char buffer[64 << 10];
      const ssize_t got = ::read(lane.results, buffer, sizeof buffer);
      // EAGAIN only means this lane has nothing to read right now.
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // A zero-byte read means the lane closed its pipe, usually because it exited.
      if (got <= 0) {
        ::close(lane.results);
        lane.results = -1;
        continue;
      }
      lane.buffer.append(buffer, static_cast<std::size_t>(got));
      // A frame is taken only when its header and whole body are buffered: outBytes 100 and
      // errBytes 20 need the header plus 120 bytes.
      for (;;) {
        Frame frame{};
        if (lane.buffer.size() < sizeof frame) break;
        std::memcpy(&frame, lane.buffer.data(), sizeof frame);
        const std::size_t size = sizeof frame + frame.outBytes + frame.errBytes;
        if (lane.buffer.size() < size) break;
        ScoreResult result{static_cast<int>(frame.status), lane.buffer.substr(sizeof frame, frame.outBytes),
                           lane.buffer.substr(sizeof frame + frame.outBytes, frame.errBytes)};
        lane.buffer.erase(0, size);
        report.Add(frame.index, std::move(result));
      }
    }
  }
  // The queue may still be open if the loop ended early.
  if (queue[1] >= 0) ::close(queue[1]);
  for (const Lane& lane : running) {
    // Each lane is reaped, and the wait is retried when a signal interrupts it.
    while (::waitpid(lane.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}
#endif

}  // namespace

// --output-dir, --in-place, --jobs and --shard all exclude -o, and --in-place also excludes
// --output-dir. --backup needs --in-place.
void AddBatchOptions(CLI::App& command, InvokeOptions& invoke, CLI::Option* output) {
  CLI::Option* directory =
      command
          .add_option("--output-dir", invoke.outputDirectory,
                      "Write each input's result into this folder under the input's own name")
          ->excludes(output);
  CLI::Option* inPlace =
      command
          .add_flag("--in-place", invoke.inPlace, "Replace each input with its result, whole or not at all")
          ->excludes(output)
          ->excludes(directory);
  command.add_option("--backup", invoke.backupSuffix, "With --in-place: keep each original as INPUT+SUFFIX")
      ->needs(inPlace)
      ->check([](const std::string& text) {
        // A suffix that is empty or contains a folder separator is refused.
        return text.empty() || text.find_first_of("/\\") != std::string::npos
                   ? std::string("a suffix such as .orig, without a folder separator")
                   : std::string();
      });
  support::AddWholeNumberOption(command, "--jobs", invoke.jobs, 1u, 1024u,
                                "Scores run at once (default: the number of cores)")
      ->excludes(output);
  command.add_option("--shard", invoke.shard, "Only the I-th of N equal shares of the sorted inputs: I/N")
      ->excludes(output)
      ->check([](const std::string& text) {
        // The check reuses ReadShard, so RunInvokeBatch can later dereference its result without
        // testing it again.
        return ReadShard(text) ? std::string() : "expected I/N with 1 <= I <= N, got " + text;
      });
}

// An input that is not a folder, such as a file, a missing path or "-", is kept as given so that
// reading it reports any problem. A folder contributes only its own regular files with score
// names. The combined list is sorted and duplicates are removed.
std::vector<std::string> ScoresOf(const std::vector<std::string>& inputs) {
  std::vector<std::string> scores;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      scores.push_back(input);
      continue;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(input, error)) {
      std::error_code ignored;
      if (IsScoreName(entry.path()) && entry.is_regular_file(ignored))
        scores.push_back(entry.path().string());
    }
    // A folder whose listing failed is kept as a score, so the reader's refusal of it gets
    // reported.
    if (error) scores.push_back(input);  // refused as a folder when it is read
  }
  std::sort(scores.begin(), scores.end());
  scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
  return scores;
}

// Needs 1 <= index <= count. For example, 10 scores and share 2/3 give begin 10/3 = 3 and end 20/3
// = 6, which is scores 3 to 5. Shares 1 to N together cover every score exactly once.
std::vector<std::string> ShareOf(const std::vector<std::string>& scores, std::size_t index,
                                 std::size_t count) {
  const std::size_t size = scores.size();
  const auto begin = static_cast<std::ptrdiff_t>((index - 1) * size / count);
  const auto end = static_cast<std::ptrdiff_t>(index * size / count);
  return {scores.begin() + begin, scores.begin() + end};
}

support::ExitStatus RunInvokeBatch(Options& options, const std::function<int()>& invokeHere) {
  InvokeOptions& invoke = options.invoke;
  try {
    // When RunInvokeWorker gives a status, that status is the process's result and no batch runs.
    if (const std::optional<int> status =
            RunInvokeWorker(invoke.input, invoke.output, invoke.report.directory, invokeHere))
      return static_cast<support::ExitStatus>(*status);
  } catch (const isolation::HostError& error) {
    std::cerr << "quavix-host: host error (the host's own trouble, not the plug-in's): " << error.what()
              << '\n';
    return support::kExitFailure;
  }
  const auto usage = [](const std::string& message) {
    std::cerr << "quavix-host: " << message << '\n';
    return support::kExitFailure;
  };
  // A batch must say where its results go, because -o serves only one input.
  if (invoke.outputDirectory.empty() && !invoke.inPlace && !invoke.dryRun)
    return usage(
        "say where the results go: -o OUTPUT (one input), --output-dir DIR, --in-place or --dry-run");
  if (!invoke.report.directory.empty())
    return usage("--report makes the report of one input: give it -o OUTPUT");
  if (std::find(invoke.inputs.begin(), invoke.inputs.end(), "-") != invoke.inputs.end())
    return usage("standard input (-) is one score: give it -o OUTPUT");

  Batch batch{options, invoke, ScoresOf(invoke.inputs)};
  if (!invoke.shard.empty()) {
    // The shard was already validated when the option was parsed.
    const auto [index, count] = *ReadShard(invoke.shard);
    batch.scores = ShareOf(batch.scores, index, count);
  }
  // Two scores of one name would be written to one place.
  if (!invoke.outputDirectory.empty() && !invoke.dryRun) {
    // Maps each file name to the first score that used it: a/x.xml and b/x.xml would both land on
    // DIR/x.xml.
    std::map<std::string, std::string> names;
    for (const std::string& score : batch.scores) {
      const auto [at, added] = names.emplace(fs::path(score).filename().string(), score);
      if (!added)
        return usage(score + " and " + at->second + " would both be written to " + batch.OutputOf(score));
    }
    std::error_code error;
    fs::create_directories(invoke.outputDirectory, error);
    // The folder is also refused when something other than a folder already sits at that path.
    if (error || !fs::is_directory(invoke.outputDirectory))
      return usage(invoke.outputDirectory + ": cannot make the output folder" +
                   (error ? ": " + error.message() : std::string(": something else is there")));
  }

  const Clock::time_point start = Clock::now();
  Report report(batch);
  // hardware_concurrency can return 0, hence the floor of 1. The count is then capped at the
  // number of scores, so 8 cores and 3 scores give 3 lanes.
  std::size_t jobs = invoke.jobs > 0 ? invoke.jobs : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::min(jobs, std::max<std::size_t>(1, batch.scores.size()));
#if !defined(_WIN32)
  // Lanes need fork and pipes, so they run only outside Windows and only with more than one job.
  if (jobs > 1) {
    RunLanes(batch, report, jobs);
  } else
#endif
  {
    for (std::size_t i = 0; i < batch.scores.size(); ++i) report.Add(i, batch.Run(batch.scores[i]));
  }
  return static_cast<support::ExitStatus>(
      report.Finish(std::chrono::duration<double>(Clock::now() - start).count()));
}

}  // namespace host::cli

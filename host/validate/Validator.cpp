#include "host/validate/Validator.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "host/support/Escape.h"
#include "host/support/ExitStatus.h"
#include "host/support/FileError.h"
#include "host/support/OutputFile.h"
#include "host/validate/Cases.h"
#include "host/validate/ChildProcess.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#define QX_ISATTY _isatty
#define QX_GETPID _getpid
#else
#include <unistd.h>
#define QX_ISATTY ::isatty
#define QX_GETPID ::getpid
#endif

namespace host::validate {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a test's output: its report is short; of standard error
// the beginning holds what went wrong.
constexpr std::size_t kMaxTestOutput = 1 << 20;
constexpr std::size_t kMaxTestError = 64 << 10;
constexpr std::size_t kMaxErrorExcerpt = 4 << 10;

// A folder for the tests' output, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("quavix-validate-" + std::to_string(QX_GETPID()) + "-" + std::to_string(stamp));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Takes the progress line off the terminal. Windows consoles need not know
// the erase sequence: there the line is blanked.
#if defined(_WIN32)
const char* const kClearLine = "\r                                                                              \r";
#else
const char* const kClearLine = "\r\033[K";
#endif

std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The sanitizer's own line ("ERROR: AddressSanitizer: heap-use-after-free
// ...", "... runtime error: ..."), or empty.
std::string SanitizerLine(const std::string& err) {
  static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                       "ERROR: UndefinedBehaviorSanitizer", "runtime error:"};
  for (const char* mark : kMarks) {
    const std::size_t at = err.find(mark);
    if (at == std::string::npos) continue;
    std::size_t begin = err.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::size_t end = err.find('\n', at);
    std::string line = err.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // "==1234==ERROR: ..." without the process number.
    if (line.rfind("==", 0) == 0) {
      const std::size_t close = line.find("==", 2);
      if (close != std::string::npos) line.erase(0, close + 2);
    }
    return line;
  }
  return {};
}

std::string Tail(const std::string& text, std::size_t limit) {
  return text.size() <= limit ? text : "..." + text.substr(text.size() - limit);
}

std::uint64_t SeedFromClock() {
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Small enough to read back exactly from any JSON reader.
  return (now ^ (now >> 29) ^ static_cast<std::uint64_t>(QX_GETPID()) * 0x9E3779B1u) % 2147483647u + 1;
}

}  // namespace

void ReadTestOutcome(const ChildResult& child, double timeout, TestResult& test) {
  bool done = false;
  std::istringstream lines(child.out);
  std::string line;
  const std::string prefix = kReportPrefix;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) != 0) continue;  // the plug-in's own output
    const std::string rest = line.substr(prefix.size());
    const std::size_t space = rest.find(' ');
    const std::string what = rest.substr(0, space);
    const std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
    if (what == "done") {
      done = true;
    } else if (what == "document") {
      test.document = text;
    } else if (what == "region") {
      test.region = text;
    } else if (what == "fault") {
      test.fault = text;
    } else if (what == "note") {
      test.notes.push_back(text);
    } else if (what == "skip") {
      test.skipReason = text;
    } else if (what == "finding") {
      const std::size_t colon = text.find(": ");
      test.findings.push_back(colon == std::string::npos ? Finding{"finding", text}
                                                         : Finding{text.substr(0, colon), text.substr(colon + 2)});
    }
  }

  // The same finding many times over (a frame freed twice in every cell) is
  // one line with its count.
  std::vector<Finding> merged;
  std::vector<int> times;
  for (const Finding& finding : test.findings) {
    std::size_t at = 0;
    while (at < merged.size() && !(merged[at].kind == finding.kind && merged[at].text == finding.text)) ++at;
    if (at == merged.size()) {
      merged.push_back(finding);
      times.push_back(0);
    }
    ++times[at];
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (times[i] > 1) merged[i].text += " (" + std::to_string(times[i]) + " times)";
  }
  test.findings = std::move(merged);

  const std::string sanitizer = SanitizerLine(child.err);
  const bool sanitizerCrash = sanitizer.find("SEGV") != std::string::npos ||
                              sanitizer.find("stack-overflow") != std::string::npos;
  switch (child.end) {
    case ChildResult::End::kNotStarted:
      test.findings.push_back({"error", child.error});
      break;
    case ChildResult::End::kTimedOut:
      test.findings.push_back({"hang", "did not finish within " + FormatSeconds(timeout) + " s and was stopped"});
      break;
    case ChildResult::End::kSignalled:
      if (!sanitizer.empty()) {
        test.findings.push_back({sanitizerCrash ? "crash" : "sanitizer", sanitizer});
      } else {
        test.findings.push_back({"crash", "the test process ended on " + DescribeSignal(child.code)});
      }
      break;
    case ChildResult::End::kExited:
      if (!sanitizer.empty()) {
        test.findings.push_back({sanitizerCrash ? "crash" : "sanitizer", sanitizer});
      } else if (IsWindowsException(child.code)) {
        test.findings.push_back({"crash", "the test process ended on " + DescribeWindowsException(child.code)});
      } else if (child.code != 0) {
        test.findings.push_back({"crash", "the test process exited with status " + std::to_string(child.code) +
                                              " before the test ended"});
      } else if (!done) {
        test.findings.push_back({"crash", "the test process exited (status 0) before the test ended"});
      }
      break;
  }
  if (!test.findings.empty()) {
    test.outcome = TestResult::Outcome::kFail;
  } else if (!test.skipReason.empty()) {
    test.outcome = TestResult::Outcome::kSkip;
  } else {
    test.outcome = TestResult::Outcome::kPass;
  }
  test.errorOutput = Tail(child.err, kMaxErrorExcerpt);
}

int Validate(const Options& options, std::ostream& out, std::ostream& err) {
  RunSummary summary;
  summary.plugin = options.pluginPath;
  summary.level = options.level;
  summary.seed = options.seed.value_or(SeedFromClock());
  summary.timeout = options.timeout;
  const std::string absolutePlugin = std::filesystem::absolute(options.pluginPath).string();
  const bool progress = QX_ISATTY(2) != 0;
  const Clock::time_point start = Clock::now();
  const auto elapsed = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  std::vector<const TestInfo*> tests;
  for (const TestInfo& test : Tests()) {
    if (test.level <= options.level) tests.push_back(&test);
  }
  if (!options.json) {
    out << "validate " << options.pluginPath << ": level " << options.level << ", seed " << summary.seed << ", ";
    if (options.seconds > 0) {
      out << "runs for " << FormatSeconds(options.seconds) << " s";
    } else {
      out << options.runs << (options.runs == 1 ? " run" : " runs");
    }
    out << ", " << tests.size() << " tests a run, " << FormatSeconds(options.timeout) << " s a test\n" << std::flush;
  }

  ScratchFolder scratch;
  bool loads = true;
  for (int run = 1; loads; ++run) {
    if (options.seconds > 0 ? run > 1 && elapsed() >= options.seconds : run > options.runs) break;
    const std::uint64_t seed = summary.seed + static_cast<std::uint64_t>(run - 1);
    summary.runs = run;
    for (const TestInfo* info : tests) {
      TestResult test;
      test.name = info->name;
      test.level = info->level;
      test.run = run;
      test.seed = seed;
      test.replay = "quavix-host validate --plugin " + support::ShellQuote(options.pluginPath) + " --level " +
                    std::to_string(info->level) + " --seed " + std::to_string(seed) + " --runs 1" +
                    (options.timeout != Options{}.timeout ? " --timeout " + FormatSeconds(options.timeout) : "");
      if (!loads) {
        test.outcome = TestResult::Outcome::kSkip;
        test.skipReason = "the module does not load";
      } else {
        if (progress) {
          err << kClearLine << '[' << summary.tests.size() + 1;
          if (options.seconds <= 0) err << '/' << tests.size() * static_cast<std::size_t>(options.runs);
          err << "] " << info->name << ", seed " << seed << std::flush;
        }
        const ChildResult child =
            RunChild(options.program,
                     {options.program, "validate-test", "--plugin", absolutePlugin, "--seed", std::to_string(seed),
                      "--test", info->name},
                     options.timeout, scratch.path(), kMaxTestOutput, kMaxTestError);
        test.seconds = child.seconds;
        ReadTestOutcome(child, options.timeout, test);
        if (progress) err << kClearLine << std::flush;
        // Nothing else can run when the module does not load at all.
        if (test.name == std::string("load")) {
          for (const Finding& finding : test.findings) loads = loads && finding.kind != "load";
        }
      }
      if (test.outcome != TestResult::Outcome::kFail) test.replay.clear();
      if (!options.json) {
        WriteTestLines(test, out);
        out << std::flush;
      }
      summary.tests.push_back(std::move(test));
    }
  }
  summary.seconds = elapsed();

  if (options.json) {
    WriteJson(summary, out);
  } else {
    WriteTotalLine(summary, out);
  }
  out << std::flush;
  if (!options.junitPath.empty()) {
    std::ostringstream junit;
    WriteJUnit(summary, junit);
    try {
      support::WriteFileWhole(options.junitPath, junit.str());
    } catch (const support::FileError& error) {
      err << "quavix-host: cannot write the JUnit report: " << error.what() << '\n';
      return support::kExitFailure;
    }
  }
  return summary.Count(TestResult::Outcome::kFail) > 0 ? support::kExitTestFailed : support::kExitSuccess;
}

}  // namespace host::validate

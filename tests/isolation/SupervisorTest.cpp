// The supervisor on workers that misbehave, played by this test program
// itself: started again with --worker NAME, it does what NAME says.
#include "host/isolation/Supervisor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/isolation/Verdict.h"
#include "host/isolation/WorkerChannel.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace {

namespace isolation = host::isolation;
using How = isolation::WorkerEnd::How;
using Fault = isolation::Verdict::Fault;

// The workers' parts. Each says, as a plug-in's worker does, when the
// plug-in's command starts.
int Worker(const std::string& name) {
  isolation::WorkerChannel& channel = isolation::WorkerChannel::Open();
  isolation::PrepareWorker(channel);
  channel.Line("enter", "QuavixExtensionInvoke");
  if (name == "report") {
    // The channel's name is not handed on to what the worker starts.
    channel.Line("inherited", std::getenv(isolation::kResultsVariable) != nullptr ? "yes" : "no");
  } else if (name == "flood") {
    const std::string chunk(64 << 10, 'o');
    for (int i = 0; i < 48; ++i) std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    std::fputs("exit 0\n", stdout);  // the channel's words, where they count for nothing
    std::fflush(stdout);
    std::fputs("an error\n", stderr);
  } else if (name == "sleep") {
    std::this_thread::sleep_for(std::chrono::minutes(2));
  } else if (name == "allocate") {
    static std::vector<char*> kept;
    while (kept.size() < 64) {  // 1 GiB at most
      char* block = new char[16 << 20];
      std::memset(block, 1, 16 << 20);
      kept.push_back(block);
    }
  } else if (name == "crash") {
    // A fault as the system delivers it (a null write would be the
    // undefined-behaviour sanitizer's finding first).
    std::fflush(nullptr);
#if defined(_WIN32)
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
#else
    ::raise(SIGSEGV);
#endif
#if !defined(_WIN32)
  } else if (name == "descendants") {
    // A child that leaves the session and starts one of its own; both say
    // who they are and sleep. The worker ends once both are running.
    int started[2];
    if (::pipe(started) != 0) return 1;
    if (::fork() == 0) {
      ::close(started[0]);
      ::setsid();
      ::fork();
      channel.Line("pid", std::to_string(::getpid()));
      ::close(started[1]);
      ::sleep(60);
      ::_exit(0);
    }
    ::close(started[1]);
    char byte;
    while (::read(started[0], &byte, 1) > 0) {
    }
#endif
  }
  channel.Line("leave", "QuavixExtensionInvoke");
  return channel.Exit(0);
}

std::string self;

// Wine takes a job object's memory limit without holding to it.
bool UnderWine() {
#if defined(_WIN32)
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

isolation::WorkerSpec Spec(const std::string& worker, double timeout = 30, std::uint64_t memory = 0) {
  isolation::WorkerSpec spec;
  spec.program = self;
  spec.arguments = {self, "--worker", worker};
  spec.limits = {timeout, memory};
  spec.output.limit = 4096;
  spec.error.limit = 4096;
  return spec;
}

std::vector<std::string> Results(const isolation::WorkerEnd& end, const std::string& word) {
  std::vector<std::string> texts;
  isolation::ForEachResult(end.results, [&](std::string_view w, std::string_view text) {
    if (w == word) texts.emplace_back(text);
  });
  return texts;
}

TEST(SupervisorTest, AWorkerThatEndsAsItSaidIsJudgedByItsChannelAlone) {
  isolation::Supervisor supervisor;
  const isolation::WorkerEnd end = supervisor.Run(Spec("report"));
  EXPECT_EQ(end.how, How::kExited);
  EXPECT_EQ(end.status, 0u);
  EXPECT_EQ(Results(end, "inherited"), std::vector<std::string>{"no"});
  EXPECT_EQ(end.processesLeft, 0);
  EXPECT_EQ(isolation::Judge(end, {}).fault, Fault::kNone);
}

// Each way a worker can end badly, as the supervisor sees it and says it.
TEST(SupervisorTest, EachWayAWorkerEndsBadlyIsSeenAndSaid) {
  struct Case {
    const char* worker;
    double timeout;
    std::uint64_t memory;
    Fault fault;
    const char* text;  // the beginning of the verdict
  };
  const Case cases[] = {
      {"sleep", 0.5, 0, Fault::kHang, "the plug-in did not finish within 0.5 s"},
      {"allocate", 30, 128u << 20, Fault::kMemory,
       "the plug-in exceeded the memory limit of 128 MiB during its command"},
      {"crash", 30, 0, Fault::kCrash, "the plug-in crashed: "},
  };
  isolation::Supervisor supervisor;
  for (const Case& c : cases) {
    if (c.memory > 0 && UnderWine()) continue;
    const auto start = std::chrono::steady_clock::now();
    const isolation::WorkerEnd end = supervisor.Run(Spec(c.worker, c.timeout, c.memory));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const isolation::Verdict verdict = isolation::Judge(end, {c.timeout, c.memory});
    EXPECT_EQ(verdict.fault, c.fault) << c.worker << ": " << verdict.text;
    EXPECT_EQ(verdict.text.rfind(c.text, 0), 0u) << c.worker << ": " << verdict.text;
    EXPECT_LT(seconds, 30) << c.worker;  // ended by its limit, not by the end of its own work
  }
}

// What the worker writes is its own output, bounded, never its report.
TEST(SupervisorTest, AWorkersOutputIsKeptWithinItsBoundAndCountedInFull) {
  isolation::Supervisor supervisor;
  const isolation::WorkerEnd end = supervisor.Run(Spec("flood"));
  EXPECT_EQ(end.output.size(), 4096u);
  EXPECT_GE(end.outputBytes, (48u << 16) + 7);  // (a line end may be two bytes on Windows)
  EXPECT_EQ(end.error.substr(0, 8), "an error");
  EXPECT_EQ(Results(end, "exit"), std::vector<std::string>{"0"});  // its channel's, once
  EXPECT_EQ(isolation::Judge(end, {}).fault, Fault::kNone);
}

#if !defined(_WIN32)
// A worker's descendants, also those that left its session, are counted,
// ended and reaped: none is left running, none is left to this process.
TEST(SupervisorTest, EveryProcessAWorkerStartedEndsWithIt) {
  isolation::Supervisor supervisor;
  const isolation::WorkerEnd end = supervisor.Run(Spec("descendants"));
  EXPECT_EQ(end.processesLeft, 2);
  const isolation::Verdict verdict = isolation::Judge(end, {});
  EXPECT_EQ(verdict.fault, Fault::kLeftProcesses);
  EXPECT_EQ(verdict.text, "the plug-in left 2 processes running");
  const std::vector<std::string> pids = Results(end, "pid");
  ASSERT_EQ(pids.size(), 2u);
  for (const std::string& pid : pids) {
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "process " << pid << " is still running";
    if (::kill(std::stoi(pid), 0) == 0) ::kill(std::stoi(pid), SIGKILL);
  }
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child of this process is left
}
#endif

// The host's own trouble is the host's: a worker that cannot be started, no
// folder to keep results in.
TEST(SupervisorTest, TheHostsOwnTroubleIsAHostError) {
  {
    isolation::Supervisor supervisor;
    isolation::WorkerSpec spec = Spec("report");
    spec.program = (std::filesystem::path(supervisor.ScratchFolder()) / "no-such-program").string();
    EXPECT_THROW(supervisor.Run(spec), isolation::HostError);
  }
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "quavix-supervisor-test-file";
  std::ofstream(file) << "not a folder";
  const auto set = [](const std::string& name, const std::string& value) {
#if defined(_WIN32)
    ::_putenv((name + "=" + value).c_str());
#else
    if (value.empty()) ::unsetenv(name.c_str());
    if (!value.empty()) ::setenv(name.c_str(), value.c_str(), 1);
#endif
  };
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
    const char* value = std::getenv(variable);
    saved.emplace_back(variable, value != nullptr ? value : "");
    set(variable, file.string());
  }
  EXPECT_THROW(isolation::Supervisor(), isolation::HostError);
  for (const auto& [name, value] : saved) set(name, value);
  std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--worker") return Worker(argv[2]);
  self = isolation::OwnProgramPath();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

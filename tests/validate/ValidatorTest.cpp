/*
 * Checks how ReadTestOutcome turns the end of a test process into a TestResult. It reads what the
 * process wrote on its results channel, its exit status or signal, what the supervisor saw (time
 * limit, memory limit, processes left) and its standard error. Standard output is never read as a
 * report. The last "enter" line without a matching "leave" names the stage a crash is blamed on.
 * The later tests check that WriteTestLines, WriteJson and WriteJUnit carry warnings, output
 * excerpts and escaped text into the reports.
 */
#include "host/validate/Validator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/isolation/Supervisor.h"
#include "host/validate/Results.h"

namespace {

using host::isolation::WorkerEnd;
using host::validate::TestResult;
using How = WorkerEnd::How;
using Outcome = TestResult::Outcome;

// The lines a test process writes on its channel when the plug-in's command
// is running, and when the test has come to its end.
const std::string kInCommand = "enter load\nleave load\nenter QuavixExtensionInvoke\n";
// Without these closing lines, a process that exits even with status 0 is judged to have ended
// during its command.
const std::string kDone = "leave QuavixExtensionInvoke\nexit 0\n";

// Leaves output empty. Cases that need it set it through With.
WorkerEnd End(How how, std::uint32_t status, std::string results, std::string error = "") {
  WorkerEnd end;
  end.how = how;
  end.status = status;
  end.results = std::move(results);
  end.error = std::move(error);
  return end;
}

// Takes the WorkerEnd by value, applies the change to that copy and returns it.
WorkerEnd With(WorkerEnd end, const std::function<void(WorkerEnd&)>& change) {
  change(end);
  return end;
}

// What a test process reported on its channel and how it ended decide the
// result: its own findings, or what the supervisor saw of the process. What
// it wrote on standard output is the plug-in's, and never a report.
TEST(ValidatorTest, ATestsResultComesFromItsChannelAndHowItsProcessEnded) {
  struct Case {
    const char* what;
    WorkerEnd end;
    Outcome outcome;
    std::vector<std::string> findings;  // "kind: text"
  };
  // Channel lines that are not findings, such as "note", do not fail a test. Repeated findings are
  // merged into one with a count. A last line with no line end is dropped. With only "enter load",
  // a crash is blamed on the plug-in while loaded, and with an empty channel, on the host. A
  // sanitizer report is cut to its first line with the "==pid==" prefix removed. Exit status 125
  // with a "quavix-host:" line on standard error is a host error.
  const Case cases[] = {
      {"ran to its end",
       End(How::kExited, 0, kInCommand + "note 3 entries changed\n" + kDone),
       Outcome::kPass,
       {}},
      {"the plug-in's output is not the report",
       With(
           End(How::kExited, 0, kInCommand + kDone),
           [](WorkerEnd& end) { end.output = "finding crash: not mine\nqx-validate finding contract: x\n"; }),
       Outcome::kPass,
       {}},
      {"the result lines the plug-in printed do not vouch for it",
       With(End(How::kExited, 0, kInCommand),
            [](WorkerEnd& end) { end.output = "qx-validate done\nexit 0\n"; }),
       Outcome::kFail,
       {"crash: the plug-in ended the process with status 0 during its command"}},
      {"its findings, the same one counted",
       End(How::kExited, 0,
           kInCommand +
               "finding contract: freed twice\nfinding contract: freed twice\n"
               "finding outside region: measure 2 changed\n" +
               kDone),
       Outcome::kFail,
       {"contract: freed twice (2 times)", "outside region: measure 2 changed"}},
      {"a line cut short by the end of the process is not read",
       End(How::kSignalled, 11, kInCommand + "finding contract: half a li"),
       Outcome::kFail,
       {"crash: the plug-in crashed: SIGSEGV during its command"}},
      {"not applicable",
       End(How::kExited, 0, "skip never calls FX_InsertEXENTRY\nexit 0\n"),
       Outcome::kSkip,
       {}},
      {"a signal in its init",
       End(How::kSignalled, 6, "enter load\nleave load\nenter QuavixExtensionInit\n"),
       Outcome::kFail,
       {"crash: the plug-in crashed: SIGABRT during its init"}},
      {"a Windows exception",
       End(How::kExited, 0xC00000FDu, kInCommand),
       Outcome::kFail,
       {"crash: the plug-in crashed: exception 0xC00000FD (stack overflow) during its command"}},
      {"exit() from its static constructors",
       End(How::kExited, 3, "enter load\n"),
       Outcome::kFail,
       {"crash: the plug-in ended the process with status 3 while it was loaded"}},
      {"ended otherwise than it said, after its work",
       End(How::kSignalled, 11, kInCommand + kDone),
       Outcome::kFail,
       {"crash: the plug-in crashed: SIGSEGV after its work was done"}},
      {"the time limit",
       End(How::kTimedOut, 0, kInCommand),
       Outcome::kFail,
       {"hang: the plug-in did not finish within 2.5 s"}},
      {"an allocation failed",
       End(How::kExited, 1, kInCommand + "memory\n"),
       Outcome::kFail,
       {"memory: the plug-in exceeded the memory limit of 256 MiB during its command"}},
      {"the system saw the limit reached",
       With(End(How::kSignalled, 11, kInCommand), [](WorkerEnd& end) { end.memoryLimitReached = true; }),
       Outcome::kFail,
       {"memory: the plug-in exceeded the memory limit of 256 MiB during its command"}},
      {"processes left running",
       With(End(How::kExited, 0, kInCommand + kDone), [](WorkerEnd& end) { end.processesLeft = 2; }),
       Outcome::kFail,
       {"left processes: the plug-in left 2 processes running"}},
      {"a crash that left a process",
       With(End(How::kSignalled, 9, kInCommand), [](WorkerEnd& end) { end.processesLeft = 1; }),
       Outcome::kFail,
       {"crash: the plug-in crashed: SIGKILL during its command",
        "left processes: the plug-in left 1 process running"}},
      {"a sanitizer report",
       End(How::kSignalled, 6, kInCommand,
           "==77==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\nmore\n"),
       Outcome::kFail,
       {"sanitizer: ERROR: AddressSanitizer: heap-use-after-free on address 0x1"}},
      {"a crash the sanitizer reports",
       End(How::kExited, 1, kInCommand,
           "==9==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000010\n"),
       Outcome::kFail,
       {"crash: the plug-in crashed: ERROR: AddressSanitizer: SEGV on unknown address 0x000000000010"}},
      {"undefined behaviour",
       End(How::kExited, 1, kInCommand, "x.cpp:3:5: runtime error: signed integer overflow\n"),
       Outcome::kFail,
       {"sanitizer: x.cpp:3:5: runtime error: signed integer overflow"}},
      {"the host's own trouble, said by the test process",
       End(How::kExited, 0, "host-error the test failed in the host's own code: bad_alloc\nexit 0\n"),
       Outcome::kError,
       {"host error: the test failed in the host's own code: bad_alloc"}},
      {"a full folder for the results",
       End(How::kExited, 125, kInCommand,
           "quavix-host: worker: cannot write its results file: No space left on device\n"),
       Outcome::kError,
       {"host error: worker: cannot write its results file: No space left on device"}},
      {"a crash before the plug-in was loaded is the host's",
       End(How::kSignalled, 11, ""),
       Outcome::kError,
       {"host error: the worker crashed: SIGSEGV before the plug-in was loaded"}},
  };
  // A time limit of 2.5 s and 256 << 20 = 268435456 bytes, the "2.5 s" and "256 MiB" in the
  // expected texts.
  const host::isolation::Limits limits{2.5, 256u << 20};
  for (const Case& c : cases) {
    TestResult test;
    host::validate::ReadTestOutcome(c.end, limits, test);
    EXPECT_EQ(test.outcome, c.outcome) << c.what;
    std::vector<std::string> findings;
    for (const auto& finding : test.findings) {
      // Builds the "kind: text" form used in the table, with names such as "outside region" and
      // "host error".
      findings.push_back(std::string(host::validate::FindingKindName(finding.kind)) + ": " + finding.text);
    }
    EXPECT_EQ(findings, c.findings) << c.what;
  }
  TestResult described;
  // The document, region and fault lines fill their fields even when the process was killed by a
  // signal.
  host::validate::ReadTestOutcome(End(How::kSignalled, 11, "document D\nregion R\nfault F\n"), limits,
                                  described);
  EXPECT_EQ(described.document + "|" + described.region + "|" + described.fault, "D|R|F");
}

// A warning does not fail a test, and every report shows it: the text
// lines under a passing test too, and the JSON.
TEST(ValidatorTest, WarningsReachTheReportsWhateverTheOutcome) {
  // The same warning written twice ends up once in test.warnings.
  const std::string twice = "warning cut \"text\"\nwarning cut \"text\"\n";
  // One run ends normally and one is killed by SIGSEGV, so the warning must survive both a pass
  // and a fail.
  for (const WorkerEnd& end :
       {End(How::kExited, 0, kInCommand + twice + kDone), End(How::kSignalled, 11, kInCommand + twice)}) {
    TestResult test;
    test.name = "menu";
    host::validate::ReadTestOutcome(end, {2.5, 0}, test);
    EXPECT_EQ(test.outcome, end.how == How::kExited ? Outcome::kPass : Outcome::kFail);
    EXPECT_EQ(test.warnings, std::vector<std::string>{"cut \"text\""});

    std::ostringstream lines;
    host::validate::WriteTestLines(test, lines);
    // Under a passing test the warning still gets its own line, indented six spaces.
    EXPECT_NE(lines.str().find("\n      warning: cut \"text\"\n"), std::string::npos) << lines.str();
    host::validate::RunSummary summary;
    summary.tests.push_back(test);
    std::ostringstream json;
    host::validate::WriteJson(summary, json);
    EXPECT_NE(json.str().find(R"("warnings": ["cut \"text\""])"), std::string::npos) << json.str();
  }
}

// The plug-in's output is kept for the report, cut to an excerpt, and
// counted in full.
TEST(ValidatorTest, ThePluginsOutputIsKeptAsAnExcerptWithItsSize) {
  WorkerEnd end = End(How::kExited, 0, kInCommand + kDone);
  // 64 << 10 = 65536 bytes, far over the 8 KiB excerpt the checks below allow.
  end.output = std::string(64 << 10, 'x');
  // The size reported comes from outputBytes, not from the length of the kept text, so 8 MiB must
  // pass through unchanged.
  end.outputBytes = 8u << 20;
  // Standard error is cut from its front, so "last" survives while the start of the 64 KiB run of
  // "y" is lost.
  end.error = "first\n" + std::string(64 << 10, 'y') + "\nlast\n";
  end.errorBytes = end.error.size();
  TestResult test;
  host::validate::ReadTestOutcome(end, {10, 0}, test);
  EXPECT_EQ(test.outcome, Outcome::kPass);
  EXPECT_LT(test.output.size(), 8u << 10);
  EXPECT_EQ(test.output.substr(0, 3), "xxx");
  EXPECT_EQ(test.outputBytes, 8u << 20);
  EXPECT_LT(test.errorOutput.size(), 8u << 10);
  EXPECT_NE(test.errorOutput.find("last"),
            std::string::npos);  // the end of standard error holds what went wrong
}

TEST(ValidatorTest, ReportsEscapeWhatTheTestsWrote) {
  host::validate::RunSummary summary;
  summary.plugin = "lib\"odd\" <name>.so";
  TestResult test;
  test.name = "invoke.whole";
  test.outcome = Outcome::kFail;
  // The text holds a quote, a backslash, an ampersand, angle brackets, a line end and the control
  // byte 0x01.
  test.findings.push_back({host::validate::FindingKind::kContract, "a \"quoted\" \\ path & <tag>\nnext\x01"});
  test.errorOutput = "]]> & <";
  summary.tests.push_back(test);

  std::ostringstream json;
  host::validate::WriteJson(summary, json);
  EXPECT_NE(json.str().find(R"("plugin": "lib\"odd\" <name>.so")"), std::string::npos) << json.str();
  EXPECT_NE(json.str().find(R"("text": "a \"quoted\" \\ path & <tag>\nnext\u0001")"), std::string::npos)
      << json.str();
  // A failed test counts under failed and not under passed.
  EXPECT_NE(json.str().find(R"("total": {"tests": 1, "passed": 0, "failed": 1, "skipped": 0)"),
            std::string::npos);

  std::ostringstream xml;
  host::validate::WriteJUnit(summary, xml);
  // In XML attributes, quotes and angle brackets become entity references.
  EXPECT_NE(xml.str().find("name=\"lib&quot;odd&quot; &lt;name&gt;.so\""), std::string::npos) << xml.str();
  // In an attribute a line end is a reference (a parser would read a space),
  // and a control character, which XML cannot hold, the replacement one.
  EXPECT_NE(xml.str().find("message=\"contract: a &quot;quoted&quot; \\ path &amp; &lt;tag&gt;&#10;next"
                           "\xEF\xBF\xBD\""),
            std::string::npos)
      << xml.str();
  // Element text is escaped too, so "]]>" appears as "]]&gt;".
  EXPECT_NE(xml.str().find("<system-err>]]&gt; &amp; &lt;</system-err>"), std::string::npos) << xml.str();
  // The raw control byte appears nowhere in the XML.
  EXPECT_EQ(xml.str().find('\x01'), std::string::npos);
}

}  // namespace

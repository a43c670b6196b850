#include "host/validate/Validator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/validate/ChildProcess.h"
#include "host/validate/Results.h"

namespace {

using host::validate::ChildResult;
using host::validate::TestResult;
using End = ChildResult::End;
using Outcome = TestResult::Outcome;

ChildResult Child(End end, std::uint32_t code, std::string out, std::string err = "") {
  ChildResult child;
  child.end = end;
  child.code = code;
  child.out = std::move(out);
  child.err = std::move(err);
  return child;
}

// How a test process ended and what it wrote decide the result: its own
// findings, or what the validator sees of the process.
TEST(ValidatorTest, ATestsResultComesFromItsReportAndHowItsProcessEnded) {
  const std::string done = "qx-validate done\n";
  struct Case {
    const char* what;
    ChildResult child;
    Outcome outcome;
    std::vector<std::string> findings;  // "kind: text"
  };
  const Case cases[] = {
      {"ran to its end", Child(End::kExited, 0, "qx-validate note 3 entries changed\n" + done), Outcome::kPass, {}},
      {"the plug-in's own output is not the report",
       Child(End::kExited, 0, "finding crash: not mine\nqx-validatefinding x\n" + done), Outcome::kPass, {}},
      {"its findings, the same one counted",
       Child(End::kExited, 0,
             "qx-validate finding contract: freed twice\r\nqx-validate finding contract: freed twice\n"
             "qx-validate finding outside region: measure 2 changed\n" + done),
       Outcome::kFail, {"contract: freed twice (2 times)", "outside region: measure 2 changed"}},
      {"not applicable", Child(End::kExited, 0, "qx-validate skip never calls FX_InsertEXENTRY\n" + done), Outcome::kSkip,
       {}},
      {"a signal", Child(End::kSignalled, 11, "qx-validate region slots 1 to 2\n"), Outcome::kFail,
       {"crash: the test process ended on signal 11 (SIGSEGV)"}},
      {"a Windows exception", Child(End::kExited, 0xC0000005u, ""), Outcome::kFail,
       {"crash: the test process ended on exception 0xC0000005 (access violation)"}},
      {"ended early, by itself", Child(End::kExited, 0, "qx-validate document d\n"), Outcome::kFail,
       {"crash: the test process exited (status 0) before the test ended"}},
      {"exit() from the plug-in", Child(End::kExited, 3, ""), Outcome::kFail,
       {"crash: the test process exited with status 3 before the test ended"}},
      {"the time limit", Child(End::kTimedOut, 0, ""), Outcome::kFail,
       {"hang: did not finish within 2.5 s and was stopped"}},
      {"a sanitizer report",
       Child(End::kSignalled, 6, "", "==77==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\nmore\n"),
       Outcome::kFail, {"sanitizer: ERROR: AddressSanitizer: heap-use-after-free on address 0x1"}},
      {"a crash the sanitizer reports",
       Child(End::kExited, 1, "", "==9==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000010\n"),
       Outcome::kFail, {"crash: ERROR: AddressSanitizer: SEGV on unknown address 0x000000000010"}},
      {"undefined behaviour", Child(End::kExited, 1, "", "x.cpp:3:5: runtime error: signed integer overflow\n"),
       Outcome::kFail, {"sanitizer: x.cpp:3:5: runtime error: signed integer overflow"}},
  };
  for (const Case& c : cases) {
    TestResult test;
    host::validate::ReadTestOutcome(c.child, 2.5, test);
    EXPECT_EQ(test.outcome, c.outcome) << c.what;
    std::vector<std::string> findings;
    for (const auto& finding : test.findings) findings.push_back(finding.kind + ": " + finding.text);
    EXPECT_EQ(findings, c.findings) << c.what;
  }
  TestResult described;
  host::validate::ReadTestOutcome(
      Child(End::kSignalled, 11, "qx-validate document D\nqx-validate region R\nqx-validate fault F\n"), 1, described);
  EXPECT_EQ(described.document + "|" + described.region + "|" + described.fault, "D|R|F");
}

TEST(ValidatorTest, ReportsEscapeWhatTheTestsWrote) {
  host::validate::RunSummary summary;
  summary.plugin = "lib\"odd\" <name>.so";
  TestResult test;
  test.name = "invoke.whole";
  test.outcome = Outcome::kFail;
  test.findings.push_back({"contract", "a \"quoted\" \\ path & <tag>\nnext\x01"});
  test.errorOutput = "]]> & <";
  summary.tests.push_back(test);

  std::ostringstream json;
  host::validate::WriteJson(summary, json);
  EXPECT_NE(json.str().find(R"("plugin": "lib\"odd\" <name>.so")"), std::string::npos) << json.str();
  EXPECT_NE(json.str().find(R"("text": "a \"quoted\" \\ path & <tag>\nnext\u0001")"), std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find(R"("total": {"tests": 1, "passed": 0, "failed": 1, "skipped": 0)"), std::string::npos);

  std::ostringstream xml;
  host::validate::WriteJUnit(summary, xml);
  EXPECT_NE(xml.str().find("name=\"lib&quot;odd&quot; &lt;name&gt;.so\""), std::string::npos) << xml.str();
  // In an attribute a line end is a reference (a parser would read a space),
  // and a control character, which XML cannot hold, the replacement one.
  EXPECT_NE(xml.str().find("message=\"contract: a &quot;quoted&quot; \\ path &amp; &lt;tag&gt;&#10;next"
                           "\xEF\xBF\xBD\""),
            std::string::npos)
      << xml.str();
  EXPECT_NE(xml.str().find("<system-err>]]&gt; &amp; &lt;</system-err>"), std::string::npos) << xml.str();
  EXPECT_EQ(xml.str().find('\x01'), std::string::npos);
}

}  // namespace

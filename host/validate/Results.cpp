/*
 * Renders a RunSummary as console lines, as a JSON document or as JUnit XML. All three formats
 * read the same TestResult fields and format every time through Seconds. Their totals come from
 * RunSummary::Count, which scans all tests on each call. FindingKindName and FindingKindNamed both
 * search kKindNames, so a kind is written and read back under the same name. Strings placed in
 * JSON or XML go through JsonString or the XML escape functions, while console text is written
 * unchanged.
 */
#include "host/validate/Results.h"

#include <cstdio>
#include <ostream>
#include <string_view>

#include "host/support/Escape.h"

namespace host::validate {
namespace {

using support::EscapeXmlAttribute;
using support::EscapeXmlText;
using support::JsonString;

// Rounds to three decimals, so 1.23456 becomes "1.235". The 32-byte buffer truncates the text
// rather than overflowing.
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// Only the non-empty fields appear, one per line, so a test with none of them yields an empty
// string. The result forms the tail of a JUnit failure body.
std::string CommonDetails(const TestResult& test) {
  std::string text;
  if (!test.document.empty()) text += "document: " + test.document + "\n";
  if (!test.region.empty()) text += "region: " + test.region + "\n";
  if (!test.fault.empty()) text += "fault: " + test.fault + "\n";
  if (!test.replay.empty()) text += "replay: " + test.replay + "\n";
  return text;
}

// Names must match exactly, space included, as in "outside region". A kind missing from this table
// is written as "?" and cannot be read back.
constexpr std::pair<FindingKind, const char*> kKindNames[] = {
    {FindingKind::kLoad, "load"},
    {FindingKind::kHandshake, "handshake"},
    {FindingKind::kInit, "init"},
    {FindingKind::kMenu, "menu"},
    {FindingKind::kRegion, "region"},
    {FindingKind::kReload, "reload"},
    {FindingKind::kContract, "contract"},
    {FindingKind::kOutsideRegion, "outside region"},
    {FindingKind::kCrash, "crash"},
    {FindingKind::kSanitizer, "sanitizer"},
    {FindingKind::kHang, "hang"},
    {FindingKind::kMemory, "memory"},
    {FindingKind::kLeftProcesses, "left processes"},
    {FindingKind::kHostError, "host error"},
};

std::string Line(const Finding& finding) {
  return std::string(FindingKindName(finding.kind)) + ": " + finding.text;
}

}  // namespace

const char* FindingKindName(FindingKind kind) {
  for (const auto& [known, name] : kKindNames) {
    if (known == kind) return name;
  }
  return "?";
}

// When nothing matches, it returns false and leaves kind untouched, so the caller's earlier value
// survives.
bool FindingKindNamed(const std::string& name, FindingKind& kind) {
  for (const auto& [known, knownName] : kKindNames) {
    if (name == knownName) {
      kind = known;
      return true;
    }
  }
  return false;
}

int RunSummary::Count(TestResult::Outcome outcome) const {
  int count = 0;
  for (const TestResult& test : tests) count += test.outcome == outcome ? 1 : 0;
  return count;
}

// Outcomes that need attention are capitalised for the console. JSON spells its own lowercase
// names and does not use these.
const char* OutcomeName(TestResult::Outcome outcome) {
  switch (outcome) {
    case TestResult::Outcome::kPass:
      return "pass";
    case TestResult::Outcome::kFail:
      return "FAIL";
    case TestResult::Outcome::kSkip:
      return "skip";
    case TestResult::Outcome::kError:
      return "ERROR";
  }
  return "?";
}

void WriteTestLines(const TestResult& test, std::ostream& out) {
  // The 160-byte buffer cuts off an overlong line. %-4s and %-16s pad the outcome and the name
  // into columns, and a name longer than 16 characters pushes the later columns out of line.
  char line[160];
  std::snprintf(line, sizeof line, "%-4s  %-16s level %d  run %d  seed %llu  %s s", OutcomeName(test.outcome),
                test.name.c_str(), test.level, test.run, static_cast<unsigned long long>(test.seed),
                Seconds(test.seconds).c_str());
  out << line;
  if (test.outcome == TestResult::Outcome::kSkip) out << "  (" << test.skipReason << ')';
  out << '\n';
  for (const std::string& warning : test.warnings) out << "      warning: " << warning << '\n';
  // Warnings are printed for every outcome. Findings and the document, region, fault and replay
  // details are printed only for a failure or a host error.
  if (test.outcome != TestResult::Outcome::kFail && test.outcome != TestResult::Outcome::kError) return;
  for (const Finding& finding : test.findings) out << "      " << Line(finding) << '\n';
  if (!test.document.empty()) out << "      document: " << test.document << '\n';
  if (!test.region.empty()) out << "      region: " << test.region << '\n';
  if (!test.fault.empty()) out << "      fault: " << test.fault << '\n';
  if (!test.replay.empty()) out << "      replay: " << test.replay << '\n';
}

void WriteTotalLine(const RunSummary& summary, std::ostream& out) {
  out << "validate: " << summary.tests.size() << (summary.tests.size() == 1 ? " test, " : " tests, ")
      << summary.Count(TestResult::Outcome::kPass) << " passed, " << summary.Count(TestResult::Outcome::kFail)
      << " failed, " << summary.Count(TestResult::Outcome::kSkip) << " skipped";
  const int errors = summary.Count(TestResult::Outcome::kError);
  if (errors > 0) out << ", " << errors << (errors == 1 ? " host error" : " host errors");
  out << " in " << Seconds(summary.seconds) << " s\n";
}

void WriteJson(const RunSummary& summary, std::ostream& out) {
  // Numbers are written bare. The timeout goes through Seconds, so it shows three decimals like
  // every other time.
  out << "{\n  \"plugin\": " << JsonString(summary.plugin) << ",\n  \"level\": " << summary.level
      << ",\n  \"seed\": " << summary.seed << ",\n  \"runs\": " << summary.runs
      << ",\n  \"timeout\": " << Seconds(summary.timeout) << ",\n  \"tests\": [";
  for (std::size_t i = 0; i < summary.tests.size(); ++i) {
    const TestResult& test = summary.tests[i];
    // Every element after the first is preceded by a comma, so no trailing comma appears.
    // Findings, notes and warnings use the same pattern.
    out << (i == 0 ? "\n" : ",\n") << "    {\"name\": " << JsonString(test.name)
        << ", \"level\": " << test.level << ", \"run\": " << test.run << ", \"seed\": " << test.seed
        << ", \"result\": "
        << JsonString(test.outcome == TestResult::Outcome::kPass    ? "pass"
                      : test.outcome == TestResult::Outcome::kFail  ? "fail"
                      : test.outcome == TestResult::Outcome::kError ? "error"
                                                                    : "skip")
        << ", \"seconds\": " << Seconds(test.seconds);
    out << ", \"findings\": [";
    for (std::size_t k = 0; k < test.findings.size(); ++k) {
      out << (k == 0 ? "" : ", ") << "{\"kind\": " << JsonString(FindingKindName(test.findings[k].kind))
          << ", \"text\": " << JsonString(test.findings[k].text) << '}';
    }
    out << "], \"notes\": [";
    for (std::size_t k = 0; k < test.notes.size(); ++k)
      out << (k == 0 ? "" : ", ") << JsonString(test.notes[k]);
    out << "], \"warnings\": [";
    for (std::size_t k = 0; k < test.warnings.size(); ++k)
      out << (k == 0 ? "" : ", ") << JsonString(test.warnings[k]);
    out << ']';
    // Optional strings are written only when non-empty and in this order, so a passing test
    // carries just its name, its numbers and its three arrays.
    const std::pair<const char*, const std::string*> fields[] = {
        {"document", &test.document},  {"region", &test.region}, {"fault", &test.fault},
        {"skipped", &test.skipReason}, {"stdout", &test.output}, {"stderr", &test.errorOutput},
        {"replay", &test.replay}};
    for (const auto& [key, value] : fields) {
      if (!value->empty()) out << ", \"" << key << "\": " << JsonString(*value);
    }
    // Byte counts are likewise omitted when they are zero.
    if (test.outputBytes > 0) out << ", \"stdoutBytes\": " << test.outputBytes;
    if (test.errorBytes > 0) out << ", \"stderrBytes\": " << test.errorBytes;
    out << '}';
  }
  // The newline and indent before the closing bracket are written only when there were tests, so
  // an empty run gives "tests": [] on one line.
  out << (summary.tests.empty() ? "" : "\n  ") << "],\n  \"total\": {\"tests\": " << summary.tests.size()
      << ", \"passed\": " << summary.Count(TestResult::Outcome::kPass)
      << ", \"failed\": " << summary.Count(TestResult::Outcome::kFail)
      << ", \"skipped\": " << summary.Count(TestResult::Outcome::kSkip)
      << ", \"errors\": " << summary.Count(TestResult::Outcome::kError)
      << ", \"seconds\": " << Seconds(summary.seconds) << "}\n}\n";
}

void WriteJUnit(const RunSummary& summary, std::ostream& out) {
  // The same count attributes go on both the testsuites element and its single testsuite element.
  const std::string counts = " tests=\"" + std::to_string(summary.tests.size()) + "\" failures=\"" +
                             std::to_string(summary.Count(TestResult::Outcome::kFail)) + "\" errors=\"" +
                             std::to_string(summary.Count(TestResult::Outcome::kError)) + "\" skipped=\"" +
                             std::to_string(summary.Count(TestResult::Outcome::kSkip)) + "\" time=\"" +
                             Seconds(summary.seconds) + "\"";
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"quavix-host validate\"" << counts
      << ">\n"
      << "  <testsuite name=\"" << EscapeXmlAttribute(summary.plugin) << "\"" << counts << ">\n"
      << "    <properties>\n      <property name=\"level\" value=\"" << summary.level << "\"/>\n"
      << "      <property name=\"seed\" value=\"" << summary.seed << "\"/>\n"
      << "      <property name=\"runs\" value=\"" << summary.runs << "\"/>\n    </properties>\n";
  for (const TestResult& test : summary.tests) {
    out << "    <testcase classname=\"level " << test.level << "\" name=\"" << EscapeXmlAttribute(test.name)
        << " (run " << test.run << ", seed " << test.seed << ")\" time=\"" << Seconds(test.seconds) << "\"";
    // A pass is written as a self-closing testcase with no children.
    if (test.outcome == TestResult::Outcome::kPass) {
      out << "/>\n";
      continue;
    }
    out << ">\n";
    if (test.outcome == TestResult::Outcome::kSkip) {
      out << "      <skipped message=\"" << EscapeXmlAttribute(test.skipReason) << "\"/>\n";
    } else {
      // The message attribute holds the first finding's line, and the element text repeats every
      // finding plus the common details. With no findings, the message is empty and the type falls
      // back to "finding".
      std::string message, body;
      for (const Finding& finding : test.findings) {
        if (message.empty()) message = Line(finding);
        body += Line(finding) + "\n";
      }
      const char* element = test.outcome == TestResult::Outcome::kError ? "error" : "failure";
      out << "      <" << element << " message=\"" << EscapeXmlAttribute(message) << "\" type=\""
          << EscapeXmlAttribute(test.findings.empty() ? "finding"
                                                      : FindingKindName(test.findings.front().kind))
          << "\">" << EscapeXmlText(body + CommonDetails(test)) << "</" << element << ">\n";
      // Captured output is attached only inside this branch, so only failures and errors carry it.
      if (!test.output.empty())
        out << "      <system-out>" << EscapeXmlText(test.output) << "</system-out>\n";
      if (!test.errorOutput.empty())
        out << "      <system-err>" << EscapeXmlText(test.errorOutput) << "</system-err>\n";
    }
    out << "    </testcase>\n";
  }
  out << "  </testsuite>\n</testsuites>\n";
}

}  // namespace host::validate

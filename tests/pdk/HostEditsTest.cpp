// The edit wrappers' counters, against the substitute host: which calls
// reach the host, what each wrapper answers, and where the counts stand.
#include <string>
#include <vector>

#include "pdk/binding/HostFunctions.h"
#include "pdk/edits/HostEdits.h"
#include "support/HostFixture.h"

namespace {

using host::HostFn;
using qxtest::kVersion;

enum class Op { kStart, kEnd, kCancel, kStartMass, kEndMass };

// Any value no wrapper answers works here. A cancel step's expected result uses it, and Call
// returns it for cancels.
constexpr long long kNoResult = -99;  // a cancel answers nothing

// result is the step's expected answer. editDepth and massDepth are the expected counter values
// after the step.
struct Step {
  Op op;
  long long result;
  int editDepth;
  int massDepth;
};

// reachedHost lists, in order, the host functions that must be called. violations lists what the
// session reports after EndRun.
struct Case {
  const char* name;
  bool hostHasThem;
  std::vector<Step> steps;
  std::vector<HostFn> reachedHost;
  std::vector<std::string> violations;  // what the host saw wrong
};

// Runs one wrapper and turns its answer into a comparable number. A cancel gives kNoResult.
long long Call(Op op) {
  switch (op) {
    case Op::kStart:
      return FX_StartQuavixEdit(0, kVersion);
    case Op::kEnd:
      return FX_EndQuavixEdit(kVersion);
    case Op::kCancel:
      FX_CancelQuavixEdit(kVersion);
      return kNoResult;
    case Op::kStartMass:
      return FX_StartMassEdit(0, 0, kVersion);
    case Op::kEndMass:
      return FX_EndMassEdit(0, 0, kVersion);
  }
  // Reached only for a value outside Op's enumerators.
  return kNoResult;
}

// Short names for the five edit functions, used in the expected host-call lists.
const HostFn kStart = HostFn::StartQuavixEdit, kEnd = HostFn::EndQuavixEdit, kCancel = HostFn::CancelQuavixEdit,
             kStartMass = HostFn::StartMassEdit, kEndMass = HostFn::EndMassEdit;

const std::vector<Case>& Cases() {
  // Built once, which lets the table hold vectors of steps that the test walks case by case.
  static const std::vector<Case> cases = {
      {"nested host edits are nested host calls",
       true,
       {{Op::kStart, 1, 1, 0}, {Op::kStart, 1, 2, 0}, {Op::kEnd, 1, 1, 0}, {Op::kEnd, 1, 0, 0}},
       {kStart, kStart, kEnd, kEnd},
       {}},
      {"an end without an open edit succeeds without the host; a start still counts",
       true,
       {{Op::kEnd, 1, 0, 0}, {Op::kEnd, 1, 0, 0}, {Op::kStart, 1, 1, 0}, {Op::kEnd, 1, 0, 0}},
       {kStart, kEnd},
       {}},
      {"a cancel closes the edit, so the end after it stays in the module",
       true,
       {{Op::kStart, 1, 1, 0}, {Op::kCancel, kNoResult, 0, 0}, {Op::kEnd, 1, 0, 0}, {Op::kCancel, kNoResult, 0, 0}},
       {kStart, kCancel},
       {}},
      {"an inner cancel and an outer end",
       true,
       {{Op::kStart, 1, 1, 0}, {Op::kStart, 1, 2, 0}, {Op::kCancel, kNoResult, 1, 0}, {Op::kEnd, 1, 0, 0}},
       {kStart, kStart, kCancel, kEnd},
       {}},
      {"a host without the edit functions: starts answer 0 and count, ends answer 0 and uncount",
       false,
       {{Op::kStart, 0, 1, 0},
        {Op::kStart, 0, 2, 0},
        {Op::kEnd, 0, 1, 0},
        {Op::kCancel, kNoResult, 0, 0},
        {Op::kEnd, 1, 0, 0}},
       {},
       {}},
      {"mass edits are counted and forwarded",
       true,
       {{Op::kStartMass, 1, 0, 1}, {Op::kStartMass, 1, 0, 2}, {Op::kEndMass, 1, 0, 1}, {Op::kEndMass, 1, 0, 0}},
       {kStartMass, kStartMass, kEndMass, kEndMass},
       {}},
      {"an unbalanced mass-edit end still reaches the host and drives the count below 0",
       true,
       {{Op::kEndMass, 0, 0, -1}, {Op::kStartMass, 1, 0, 0}},
       {kEndMass, kStartMass},
       {"FX_EndMassEdit: no mass edit is open", "1 mass edit was still open at the end of the run"}},
      {"a host without the mass-edit functions: the counts still move",
       false,
       {{Op::kEndMass, 0, 0, -1}, {Op::kEndMass, 0, 0, -2}, {Op::kStartMass, 0, 0, -1}},
       {},
       {}},
      {"host edits and mass edits are counted apart",
       true,
       {{Op::kStartMass, 1, 0, 1}, {Op::kStart, 1, 1, 1}, {Op::kEndMass, 1, 1, 0}, {Op::kEnd, 1, 0, 0}},
       {kStartMass, kStart, kEndMass, kEnd},
       {}},
  };
  return cases;
}

class HostEditsTest : public qxtest::HostTest {};

TEST_F(HostEditsTest, CountsAndHostCallsFollowEachSequence) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Every layer is reset so that one case's cached bindings, counters, export log and lookup
    // counts do not leak into the next.
    qxtest::ResetModuleState();
    exports().Reset();
    session().Reset();
    platform.procLookups.clear();
    if (!c.hostHasThem) {
      // Withholding the five functions makes every wrapper take its fallback while the depth
      // counters still move.
      for (HostFn id : {kStart, kEnd, kCancel, kStartMass, kEndMass}) exports().Withhold(id);
    }
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i);
      EXPECT_EQ(Call(step.op), step.result);
      // QuavixEditDepth and MassEditDepth are globals that the wrappers update on every call,
      // whether or not the host is reached.
      EXPECT_EQ(QuavixEditDepth, step.editDepth);
      EXPECT_EQ(MassEditDepth, step.massDepth);
    }
    EXPECT_EQ(exports().Calls(), c.reachedHost);
    // Ending the run lets the session report mass edits still open, as in the unbalanced case.
    session().EndRun();
    EXPECT_EQ(session().Violations(), c.violations);
    // Clears the violations just checked before the next case starts.
    session().Reset();
  }
}

TEST_F(HostEditsTest, EndAndCancelWithoutAnOpenEditDoNotEvenLookTheHostUp) {
  FX_EndQuavixEdit(kVersion);
  FX_CancelQuavixEdit(kVersion);
  // count() is used so the check does not insert a zero entry into the map.
  EXPECT_EQ(platform.procLookups.count("FX_EndQuavixEdit"), 0u);
  EXPECT_EQ(platform.procLookups.count("FX_CancelQuavixEdit"), 0u);
  FX_StartQuavixEdit(0, kVersion);
  FX_CancelQuavixEdit(kVersion);
  // Once an edit is open, the cancel does look the host up.
  EXPECT_EQ(platform.procLookups["FX_CancelQuavixEdit"], 1);
}

TEST_F(HostEditsTest, AStartTheHostRefusesStillCounts) {
  // Only the first start fails, so the host reports no edit open at the later end.
  exports().FailNthCall(HostFn::StartQuavixEdit, 1);
  EXPECT_EQ(FX_StartQuavixEdit(0, kVersion), 0);
  // The depth counts the start even though the host refused it, so the following end still goes to
  // the host.
  EXPECT_EQ(QuavixEditDepth, 1);
  // The end goes to the host, which has no edit open and refuses it.
  EXPECT_EQ(FX_EndQuavixEdit(kVersion), 0);
  EXPECT_EQ(QuavixEditDepth, 0);
  EXPECT_EQ(session().Violations(), std::vector<std::string>{"FX_EndQuavixEdit: no host edit is open"});
  // Clears the recorded violation so it does not carry past this test.
  session().Reset();
}

std::int32_t g_startValue = 0;
std::uint32_t g_version = 0;
std::int32_t QXAPI StartAnswering(std::int32_t value, std::uint32_t version) {
  g_startValue = value;
  g_version = version;
  // The high bit and the upper half are both set, so truncation or sign extension of the start
  // result would show.
  return static_cast<std::int32_t>(0x80010002u);
}
std::int32_t QXAPI EndAnswering(std::uint32_t version) {
  g_version = version;
  // The low 16 bits are 0x8002, which a 16-bit signed read turns into -32766.
  return 0x00018002;
}

TEST_F(HostEditsTest, ValuesPassThroughAndResultsKeepTheirWidth) {
  Provide("FX_StartQuavixEdit", &StartAnswering);
  Provide("FX_EndQuavixEdit", &EndAnswering);
  // The start result keeps all 32 bits of the host's answer.
  EXPECT_EQ(FX_StartQuavixEdit(-5, 0x0B000000), static_cast<QxLong>(0x80010002u));  // the host's 32 bits
  EXPECT_EQ(g_startValue, -5);
  EXPECT_EQ(g_version, 0x0B000000u);
  // Only the low half of 0x00018002 survives, and 0x8002 sign-extends to -32766.
  EXPECT_EQ(FX_EndQuavixEdit(0x0F000200), -32766);  // 16 bits, sign-extended
  EXPECT_EQ(g_version, 0x0F000200u);
}

}  // namespace

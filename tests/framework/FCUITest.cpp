// FCUI's message boxes, menu command and redraw, through the substitute
// host: its headless message box answers as the session says, and it logs
// what it showed and did.
#include <functional>
#include <string>

#include "framework/ui/FCUI.h"
#include "support/HostFixture.h"

namespace {

using qxtest::kVersion;

class FCUITest : public qxtest::HostTest {
 protected:
  // Hands back the most recent call the substitute host logged; the EXPECT marks the test failed
  // when nothing has been logged yet.
  const host::Session::InterfaceCall& LastCall() {
    EXPECT_FALSE(session().InterfaceCalls().empty());
    return session().InterfaceCalls().back();
  }
};

using Alert = std::function<int(FCUI&, const char*, const char*)>;

// One row per alert kind and caption choice. answerYes sets how the headless box answers, and
// shownCaption, style and line are what the host must see and write.
struct AlertCase {
  const char* name;
  Alert alert;
  const char* caption;  // as given; null selects the default
  bool answerYes;
  std::string shownCaption;
  // The window style the box is shown with. The rows use the Windows message-box flags: 0x10 error
  // icon, 0x04 Yes/No buttons, 0x00 plain OK, 0x40 information icon.
  std::uint32_t style;
  // AlertYesNo returns 0 for Yes and 1 for No. Every other alert returns the OK answer, 1.
  int result;
  std::string line;  // what the host wrote
};

// Member function pointers wrapped in std::function, so each is called with the FCUI as its first
// argument.
const Alert kError = &FCUI::AlertError;
const Alert kYesNo = &FCUI::AlertYesNo;
const Alert kNeutral = &FCUI::AlertNeutral;
const Alert kInfo = &FCUI::AlertInfo;

TEST_F(FCUITest, AlertsShowTheirStyleAndCaptionAndAnswerAsStated) {
  const AlertCase cases[] = {
      {"error, default caption", kError, nullptr, false, "Error", 0x10, 1,
       "message box \"Error\" [OK, error icon]: Text -> OK\n"},
      {"error, own caption", kError, "Saving", true, "Saving", 0x10, 1,
       "message box \"Saving\" [OK, error icon]: Text -> OK\n"},
      {"yes/no answered yes", kYesNo, nullptr, true, "Error", 0x04, 0,
       "message box \"Error\" [Yes/No]: Text -> Yes\n"},
      {"yes/no answered no", kYesNo, "Keep?", false, "Keep?", 0x04, 1,
       "message box \"Keep?\" [Yes/No]: Text -> No\n"},
      {"neutral, default caption is empty", kNeutral, nullptr, true, "", 0x00, 1,
       "message box \"\" [OK]: Text -> OK\n"},
      {"neutral, empty caption stays empty", kNeutral, "", false, "", 0x00, 1,
       "message box \"\" [OK]: Text -> OK\n"},
      {"info, default caption", kInfo, nullptr, false, "Information", 0x40, 1,
       "message box \"Information\" [OK, information icon]: Text -> OK\n"},
      {"info, own caption", kInfo, "Done", false, "Done", 0x40, 1,
       "message box \"Done\" [OK, information icon]: Text -> OK\n"},
  };
  // The address of a local char is passed as the owner window, and each call must carry that same
  // pointer.
  char owner = 0;
  FCUI ui(&owner);
  for (const AlertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so the comparison sees only this alert's log line.
    messages.str("");
    session().SetAnswerYes(c.answerYes);
    EXPECT_EQ(c.alert(ui, "Text", c.caption), c.result);
    const host::Session::InterfaceCall& call = LastCall();
    EXPECT_EQ(call.function, "MessageBoxA");
    EXPECT_EQ(call.text, "Text");
    EXPECT_EQ(call.caption, c.shownCaption);
    EXPECT_EQ(call.value, c.style);
    EXPECT_EQ(call.window, &owner);
    EXPECT_EQ(messages.str(), c.line);
  }
  // Exactly one interface call per row, so no alert shows more than one box.
  EXPECT_EQ(session().InterfaceCalls().size(), std::size(cases));
}

TEST_F(FCUITest, AnFCUIWithoutAWindowShowsBoxesWithoutAnOwner) {
  FCUI ui;
  EXPECT_EQ(ui.GetWindowHandle(), nullptr);
  ui.AlertInfo("Text", nullptr);
  EXPECT_EQ(LastCall().window, nullptr);
}

TEST_F(FCUITest, YesNoAnswersTwoForAnyOtherResult) {
  FCUI ui;
  // 0: the window system could not show the box; 2: closed with Cancel.
  for (int answer : {0, 2, 1, 8}) {
    platform.messageBoxAnswer = answer;
    // Whatever the window system returns here (0, 2, 1 or 8), AlertYesNo reports 2 rather than the
    // 0 or 1 it gives for a Yes or No answer.
    EXPECT_EQ(ui.AlertYesNo("Text", nullptr), 2) << answer;
  }
  // The other alerts hand on whatever the window system answers.
  platform.messageBoxAnswer = 0;
  // With no mapping, a failed box (0) comes straight back from these alerts.
  EXPECT_EQ(ui.AlertError("Text", nullptr), 0);
  EXPECT_EQ(ui.AlertNeutral("Text", nullptr), 0);
  platform.messageBoxAnswer = 5;
  EXPECT_EQ(ui.AlertInfo("Text", nullptr), 5);
}

TEST_F(FCUITest, TheFirstMenuCommandRefreshesTheDocumentThroughTheHost) {
  Open(host::DocumentBuilder().Staves({1, 2}).Measures(3));
  FCUI ui;
  // The refresh command reaches the host as menu item 12106, and the host redraws once.
  EXPECT_TRUE(ui.MenuCommand(FCUI::MENUCOMMAND_REFRESHDOCUMENT));
  EXPECT_EQ(LastCall().function, "FX_ExecuteMenuItem");
  EXPECT_EQ(LastCall().value, 12106u);
  EXPECT_EQ(session().RedrawCount(), 1);

  // Every other value stays in the module.
  for (int value : {1, 2, -1, 12106}) {
    // Every other value stays in the module, 12106 included because it is not the enum's refresh
    // member, so the host's call count stays at one.
    EXPECT_FALSE(ui.MenuCommand(static_cast<FCUI::MENU_COMMANDS>(value))) << value;
  }
  EXPECT_EQ(exports().CallCount(host::HostFn::ExecuteMenuItem), 1);
}

std::int32_t g_command = 0;
std::uint32_t g_version = 0;
std::int32_t g_answer = 0;
// Records the command and version it was called with and returns whatever the current case set.
std::int32_t QXAPI MenuItem(std::int32_t command, std::uint32_t version) {
  g_command = command;
  g_version = version;
  return g_answer;
}

TEST_F(FCUITest, MenuCommandIsTrueWhenTheHostsSixteenBitResultIsNonZero) {
  Provide("FX_ExecuteMenuItem", &MenuItem);
  FCUI ui;
  struct Case {
    std::int32_t hostResult;
    bool expected;
  };
  // Only the low 16 bits decide. 0x10000 has them all zero, so it is false. 0x18000 leaves 0x8000
  // and -1 leaves 0xFFFF, so both are true.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{-1, true}, Case{0x10000, false}, Case{0x18000, true}}) {
    g_answer = c.hostResult;
    g_command = 0;
    EXPECT_EQ(ui.MenuCommand(FCUI::MENUCOMMAND_REFRESHDOCUMENT), c.expected) << std::hex << c.hostResult;
    EXPECT_EQ(g_command, 12106);
    EXPECT_EQ(g_version, kVersion);
  }
}

TEST_F(FCUITest, MenuCommandIsFalseWhenTheHostRefusesOrLacksIt) {
  FCUI ui;
  EXPECT_FALSE(ui.MenuCommand(FCUI::MENUCOMMAND_REFRESHDOCUMENT));  // no document to refresh
  EXPECT_EQ(LastCall().result, 0);
  // Module state is cleared before the export is withheld and a new document opened. MenuCommand
  // must then fail without any redraw.
  qxtest::ResetModuleState();
  exports().Withhold(host::HostFn::ExecuteMenuItem);
  Open(host::DocumentBuilder().Staves({1}).Measures(1));
  EXPECT_FALSE(ui.MenuCommand(FCUI::MENUCOMMAND_REFRESHDOCUMENT));
  EXPECT_EQ(session().RedrawCount(), 0);
}

TEST_F(FCUITest, RedrawDocumentRedrawsTheWholeDocumentNotTheSelection) {
  // Three staves and 12 measures, with a selection inside them. The redraw must ignore the
  // selection and cover slots 1 to 3 and measures 1 to 12.
  Open(host::DocumentBuilder().Staves({4, 2, 9}).Measures(12).Select(2, 3, 2, 5));
  FCUI().RedrawDocument();
  EXPECT_EQ(session().RedrawCount(), 1);
  const EREGION redrawn = LastCall().region;
  const EREGION whole = document().WholeDocument();
  EXPECT_EQ(LastCall().function, "FX_RedrawMusic");
  // The whole region structure must match byte for byte, not just the end fields checked below.
  EXPECT_EQ(std::memcmp(&redrawn, &whole, sizeof whole), 0);
  EXPECT_EQ(+redrawn.endSlot, 3);
  EXPECT_EQ(+redrawn.endMeasure, 12);
}

TEST_F(FCUITest, RedrawDocumentRedrawsNothingWhenTheRegionQueryFails) {
  Open(host::DocumentBuilder().Staves({1}).Measures(2));
  // Only the first region query fails. RedrawDocument asks once and then never calls RedrawMusic.
  exports().FailNthCall(host::HostFn::GetCurERegions, 1);
  FCUI().RedrawDocument();
  EXPECT_EQ(exports().CallCount(host::HostFn::GetCurERegions), 1);
  EXPECT_EQ(exports().CallCount(host::HostFn::RedrawMusic), 0);
  EXPECT_EQ(session().RedrawCount(), 0);
}

}  // namespace

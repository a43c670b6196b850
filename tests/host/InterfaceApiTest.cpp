// The headless host's user interface: message boxes answered as the session
// says and written out, alerts, menu commands, redraws, and the window calls
// of a host without windows.
#include <string>

#include "host/api/HostApi.h"
#include "support/SessionFixture.h"

namespace {

using qxtest::kVersion;
namespace api = host::api;

class InterfaceApiTest : public qxtest::SessionTest {
 protected:
  // Returns the latest entry in the session's log of interface calls, which each test reads right
  // after the call it checks.
  const host::Session::InterfaceCall& LastCall() {
    EXPECT_FALSE(session().InterfaceCalls().empty());
    return session().InterfaceCalls().back();
  }
};

TEST_F(InterfaceApiTest, AMessageBoxIsAnsweredByItsButtonsAndTheSessionsAnswer) {
  struct Case {
    std::uint32_t style;
    bool yes;
    int answer;
    const char* line;
  };
  // The low four bits pick the buttons and the next four pick the icon: 0x23 is Yes/No/Cancel with
  // the question icon, and 0x1F is the unknown button code 15 with the error icon. A yes answer
  // takes OK, Retry, Yes or Continue, a no answer takes Cancel, Abort or No, and a box with only
  // OK answers 1 either way.
  const Case cases[] = {
      {0x00, false, 1, "message box \"Title\" [OK]: Text -> OK\n"},
      {0x10, true, 1, "message box \"Title\" [OK, error icon]: Text -> OK\n"},
      {0x01, true, 1, "message box \"Title\" [OK/Cancel]: Text -> OK\n"},
      {0x01, false, 2, "message box \"Title\" [OK/Cancel]: Text -> Cancel\n"},
      {0x02, true, 4, "message box \"Title\" [Abort/Retry/Ignore]: Text -> Retry\n"},
      {0x02, false, 3, "message box \"Title\" [Abort/Retry/Ignore]: Text -> Abort\n"},
      {0x23, true, 6, "message box \"Title\" [Yes/No/Cancel, question icon]: Text -> Yes\n"},
      {0x03, false, 7, "message box \"Title\" [Yes/No/Cancel]: Text -> No\n"},
      {0x04, true, 6, "message box \"Title\" [Yes/No]: Text -> Yes\n"},
      {0x34, false, 7, "message box \"Title\" [Yes/No, warning icon]: Text -> No\n"},
      {0x45, true, 4, "message box \"Title\" [Retry/Cancel, information icon]: Text -> Retry\n"},
      {0x05, false, 2, "message box \"Title\" [Retry/Cancel]: Text -> Cancel\n"},
      {0x06, true, 11, "message box \"Title\" [Cancel/Try Again/Continue]: Text -> Continue\n"},
      {0x06, false, 2, "message box \"Title\" [Cancel/Try Again/Continue]: Text -> Cancel\n"},
      // Buttons the window system does not know: no box, 0.
      {0x07, true, 0, "message box \"Title\" [unknown buttons 7]: Text -> not shown\n"},
      {0x1F, false, 0, "message box \"Title\" [unknown buttons 15, error icon]: Text -> not shown\n"},
  };
  char owner = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style << " yes " << c.yes);
    // The stream is emptied for each case so that it holds exactly the one line that call writes.
    messages.str("");
    session().SetAnswerYes(c.yes);
    EXPECT_EQ(api::ShowMessageBox(&owner, "Text", "Title", c.style), c.answer);
    EXPECT_EQ(messages.str(), c.line);
    const host::Session::InterfaceCall& call = LastCall();
    EXPECT_EQ(call.function, "MessageBoxA");
    EXPECT_EQ(call.text, "Text");
    EXPECT_EQ(call.caption, "Title");
    EXPECT_EQ(call.value, c.style);
    EXPECT_EQ(call.window, &owner);
    EXPECT_EQ(call.result, c.answer);
  }
}

TEST_F(InterfaceApiTest, AMessageBoxWithoutCaptionIsTitledErrorAndTheDefaultAnswerIsNo) {
  // No answer is set, so the session answers no, and a Yes/No box returns 7, the code for No in
  // the cases above.
  EXPECT_EQ(api::ShowMessageBox(nullptr, nullptr, nullptr, 0x04), 7);
  EXPECT_EQ(messages.str(), "message box \"Error\" [Yes/No]:  -> No\n");
  EXPECT_EQ(LastCall().caption, "Error");
  EXPECT_EQ(LastCall().text, "");
}

TEST_F(InterfaceApiTest, AnAlertIsWrittenAndLogged) {
  EXPECT_EQ(api::AlertMessage(0, 0, 0, "The record is too old.", kVersion), 1);
  // A null text still returns 1 and writes an empty alert line.
  EXPECT_EQ(api::AlertMessage(0, 0, 0, nullptr, kVersion), 1);
  EXPECT_EQ(messages.str(), "alert: The record is too old.\nalert: \n");
  ASSERT_EQ(session().InterfaceCalls().size(), 2u);
  EXPECT_EQ(session().InterfaceCalls()[0].function, "FX_AlertMessage");
  EXPECT_EQ(session().InterfaceCalls()[0].text, "The record is too old.");
}

TEST_F(InterfaceApiTest, OnlyTheRefreshMenuCommandRunsAndItRedrawsTheWholeDocument) {
  // Before any document is open, even the refresh command does nothing and answers 0.
  EXPECT_EQ(api::ExecuteMenuItem(12106, kVersion), 0);  // no document to refresh
  Open(host::DocumentBuilder().Staves({5, 3}).Measures(7).Select(1, 2, 1, 3));
  // Neighbouring numbers, a negation, and the command with bit 16 set are all refused, so the full
  // 32-bit value must equal 12106. Each is still logged with result 0.
  for (std::int32_t command : {0, 12105, 12107, -12106, 0x10000 + 12106}) {
    EXPECT_EQ(api::ExecuteMenuItem(command, kVersion), 0) << command;
    EXPECT_EQ(LastCall().value, static_cast<std::uint32_t>(command));
    EXPECT_EQ(LastCall().result, 0);
  }
  EXPECT_EQ(session().RedrawCount(), 0);
  EXPECT_EQ(api::ExecuteMenuItem(12106, kVersion), 1);
  EXPECT_EQ(session().RedrawCount(), 1);
  // The logged region must equal the document's whole region byte for byte, whatever the selection
  // made when opening.
  const EREGION redrawn = LastCall().region;
  const EREGION whole = document().WholeDocument();
  EXPECT_EQ(std::memcmp(&redrawn, &whole, sizeof whole), 0);
  EXPECT_EQ(LastCall().function, "FX_ExecuteMenuItem");
}

TEST_F(InterfaceApiTest, RedrawsAreCountedAndLoggedWithTheirRegion) {
  EREGION region = host::MakeRegion(1, 2, 2, 3, 256, 768);
  // A redraw needs both an open document and a region. Only calls with both are counted, and each
  // is logged with a copy of its region.
  EXPECT_EQ(api::RedrawMusic(&region, kVersion), 0);  // no document
  Open(host::DocumentBuilder().Staves({1, 2}).Measures(4));
  EXPECT_EQ(api::RedrawMusic(nullptr, kVersion), 0);
  EXPECT_EQ(session().RedrawCount(), 0);
  EXPECT_EQ(api::RedrawMusic(&region, kVersion), 1);
  EXPECT_EQ(api::RedrawMusic(&region, kVersion), 1);
  EXPECT_EQ(session().RedrawCount(), 2);
  const EREGION logged = LastCall().region;
  EXPECT_EQ(LastCall().function, "FX_RedrawMusic");
  EXPECT_EQ(std::memcmp(&logged, &region, sizeof region), 0);
}

TEST_F(InterfaceApiTest, AHostWithoutWindowsFindsNoDialogItemAndShowsNothing) {
  char dialog = 0;
  // Without windows no dialog item is found and nothing is shown, yet both calls are logged with
  // the window and value passed.
  EXPECT_EQ(api::FindDialogItem(&dialog, 12), nullptr);
  EXPECT_EQ(api::ShowWindowItem(nullptr, 1), 0);
  ASSERT_EQ(session().InterfaceCalls().size(), 2u);
  EXPECT_EQ(session().InterfaceCalls()[0].function, "GetDlgItem");
  EXPECT_EQ(session().InterfaceCalls()[0].window, &dialog);
  EXPECT_EQ(session().InterfaceCalls()[0].value, 12u);
  EXPECT_EQ(session().InterfaceCalls()[1].function, "ShowWindow");
  EXPECT_EQ(session().InterfaceCalls()[1].value, 1u);
}

}  // namespace

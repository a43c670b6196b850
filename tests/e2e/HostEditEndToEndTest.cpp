// Plug-ins that change notes inside a host edit, loaded into this program as
// into the real host: one asks the user and cancels its edit unless told
// yes, leaving the document byte for byte as it was; one leaves its edits
// open, which the host reports and undoes.
#include <string>
#include <vector>

#include "e2e/PluginFixture.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "interface/RecordTags.h"

namespace {

using host::HostFn;
using qxtest::DocumentBytes;

// Two staves over three measures, chords, a rest, a tuplet and a record.
host::DocumentBuilder Score() {
  // The tuplet starts at entry index 1 of its cell, the chord at position 1024.
  EXTUPLET tuplet{};
  tuplet.entryIndex = 1;
  tuplet.definition.words[0] = 3;
  tuplet.definition.words[1] = 2;
  return host::DocumentBuilder()
      .Staves({1, 2})
      .Measures(3)
      .Chord(2, 1, 0, 0, qxtest::kOpenChord)
      .Chord(2, 1, 0, 1024, {{0, 0}, {2, 1}})
      .Rest(2, 1, 0, 2048)
      .Tuplet(2, 1, 0, tuplet)
      .Chord(1, 2, 0, 0, {{-3, 0}})
      .Chord(1, 3, 1, 512, {{5, -1}, {7, 0}});
}

class ConfirmRaiseTest : public qxtest::PluginTest {
 protected:
  ConfirmRaiseTest() : PluginTest("confirm_raise_plugin") {}
  // Each test starts from the same score plus a 26-byte measure record, so the byte-for-byte
  // comparisons also cover a record that is not an entry.
  void SetUp() override {
    PluginTest::SetUp();
    Open(Score());
    document().Records().Put(quavix::tag::kMeasure, host::NumberedKey(1), std::string(26, '\x01'));
  }
  std::vector<std::string> InterfaceFunctions() {
    std::vector<std::string> functions;
    for (const auto& call : session().InterfaceCalls()) functions.push_back(call.function);
    return functions;
  }
};

TEST_F(ConfirmRaiseTest, AnsweredNoTheEditIsCancelledAndTheDocumentIsAsBefore) {
  // A snapshot of the whole document taken before the run, to compare against after the cancel.
  const std::string before = DocumentBytes(document());
  Invoke(host::MakeRegion(1, 1, 2, 3));
  EXPECT_EQ(DocumentBytes(document()), before);
  // The notes were raised and saved before the cancel put them back.
  EXPECT_EQ(document().SaveCount(2, 1, 0), 1);
  EXPECT_EQ(document().SaveCount(1, 3, 1), 1);
  EXPECT_EQ(host::ExportTable::Instance().CallCount(HostFn::CancelQuavixEdit), 1);
  EXPECT_EQ(host::ExportTable::Instance().CallCount(HostFn::EndQuavixEdit), 0);
  EXPECT_EQ(session().EditDepth(), 0);

  EXPECT_EQ(
      Plugin().Messages(),
      (std::vector<std::string>{"message box \"Raise a Step\" [Yes/No]: Keep the raised notes? -> No"}));
  // The interface calls are recorded in order: the redraw, the question, then the menu command.
  EXPECT_EQ(InterfaceFunctions(),
            (std::vector<std::string>{"FX_RedrawMusic", "MessageBoxA", "FX_ExecuteMenuItem"}));
  // The redraw was asked for over the whole document, compared byte for byte with WholeDocument.
  const EREGION redrawn = session().InterfaceCalls()[0].region;
  const EREGION whole = document().WholeDocument();
  EXPECT_EQ(std::memcmp(&redrawn, &whole, sizeof whole), 0);
  EXPECT_EQ(session().InterfaceCalls()[1].value, 0x04u);
  EXPECT_EQ(session().InterfaceCalls()[2].value, 12106u);
  EXPECT_EQ(session().InterfaceCalls()[2].result, 1);
  EXPECT_EQ(session().RedrawCount(), 2);
}

TEST_F(ConfirmRaiseTest, AnsweredYesTheEditEndsAndTheNotesStayRaised) {
  session().SetAnswerYes(true);
  Invoke(host::MakeRegion(1, 1, 2, 3));
  // Every note is raised one step: the open chord {4, 2, 0, -3} becomes {5, 3, 1, -2}, and {5, 7}
  // becomes {6, 8}.
  EXPECT_EQ(Displacements(Entry(2, 1, 0, 0)), (std::vector<short>{5, 3, 1, -2}));
  EXPECT_EQ(Displacements(Entry(1, 3, 1, 0)), (std::vector<short>{6, 8}));
  EXPECT_EQ(host::ExportTable::Instance().CallCount(HostFn::EndQuavixEdit), 1);
  EXPECT_EQ(host::ExportTable::Instance().CallCount(HostFn::CancelQuavixEdit), 0);
  EXPECT_EQ(
      Plugin().Messages(),
      (std::vector<std::string>{"message box \"Raise a Step\" [Yes/No]: Keep the raised notes? -> Yes"}));
}

TEST_F(ConfirmRaiseTest, OnARealScoreACancelledEditWritesTheFileBackUnchanged) {
  const std::string path = QX_EXAMPLES_DIR "/scores/chorale.musicxml";
  // The same real score is run once for each answer. Reset between the passes clears the session's
  // recorded calls and state.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    host::musicxml::ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path, score);
    const EREGION whole = score.document.WholeDocument();
    session().Open(std::move(score.document));
    session().SetAnswerYes(yes);
    Invoke(whole);
    // EndRun checks the host's contract for the run, and its violations are printed if it fails.
    ASSERT_TRUE(session().EndRun()) << testing::PrintToString(session().Violations());
    score.document = std::move(document());
    const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, path);
    if (yes) {
      EXPECT_NE(written.Text(), score.text.Whole());
      EXPECT_FALSE(written.changes.empty());
    } else {
      // After a cancel, WriteChanges finds no changes and gives back the imported text unchanged.
      EXPECT_EQ(written.Text(), score.text.Whole());
      EXPECT_TRUE(written.changes.empty());
    }
    session().Reset();
  }
}

class OpenEditTest : public qxtest::PluginTest {
 protected:
  OpenEditTest() : PluginTest("open_edit_plugin") {}
};

// This plug-in leaves one host edit and one mass edit open. The document stays changed until
// EndRun reports both and puts the host edit's changes back.
TEST_F(OpenEditTest, EditsLeftOpenAreReportedAndUndone) {
  Open(Score());
  const std::string before = DocumentBytes(document());
  Invoke(host::MakeRegion(1, 1, 2, 3));
  EXPECT_NE(DocumentBytes(document()), before);
  EXPECT_EQ(session().EditDepth(), 1);
  EXPECT_EQ(session().MassEditDepth(), 1);
  EXPECT_FALSE(session().EndRun());
  EXPECT_EQ(
      session().Violations(),
      (std::vector<std::string>{"1 host edit was still open at the end of the run; its changes were put back",
                                "1 mass edit was still open at the end of the run"}));
  EXPECT_EQ(DocumentBytes(document()), before);
  session().Reset();  // the violations are this test's finding
}

}  // namespace

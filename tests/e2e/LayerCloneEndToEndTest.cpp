// A plug-in clones a layer with its tuplets through the entry-layer classes;
// on a real score the clone is written to MusicXML as a second voice that
// validates and reads back with the same pitches and onsets.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/PluginFixture.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "musicxml/ScoreEdits.h"

namespace {

class LayerCloneTest : public qxtest::PluginTest {
 protected:
  LayerCloneTest() : PluginTest("layer_clone_plugin") {}
  // Initialises the loaded plug-in and then invokes it once on the region; the flags that Init
  // fills in are not checked.
  void Run(const EREGION& region) {
    std::uint32_t flags = 0;
    plugin->Init(&flags);
    Invoke(region);
  }
};

// One single-note entry of 341 units with note ID 1. Three of them, at 0, 341 and 683, end at 683
// + 341 = 1024, where the next chord begins.
EXENTRY Triplet(std::int32_t position, short displacement) {
  EXENTRY entry{};
  entry.position = position;
  entry.duration = 341;
  entry.flags = quavix::entryflag::kNoteEntry;
  entry.noteCount = 1;
  entry.notes[0].displacement = displacement;
  entry.notes[0].noteId = 1;
  entry.notes[0].flags = quavix::NoteIdBits(1);
  return entry;
}

TEST_F(LayerCloneTest, TheSecondLayerBecomesACopyOfTheFirstWithItsTuplets) {
  host::DocumentBuilder builder;
  builder.Staves({3, 1}).Measures(3);
  EXENTRY first = Triplet(0, 2);
  // Only the first entry carries the tuplet flag; on the copy the tuplet is expected at entry
  // index 0.
  first.flags |= quavix::entryflag::kTuplet;
  builder.Entry(1, 2, 0, first).Entry(1, 2, 0, Triplet(341, 3)).Entry(1, 2, 0, Triplet(683, 4));
  builder.Chord(1, 2, 0, 1024, {{0, 0}, {4, 0}}, 3072).Chord(1, 3, 0, 0, {{1, 1}}, 4096);
  builder.Chord(1, 2, 1, 0, {{-7, 0}}, 4096);  // replaced by the copy
  EXTUPLET tuplet{};
  tuplet.definition.words[0] = 3;
  tuplet.definition.words[1] = 2;
  tuplet.definition.words[2] = 1024;
  builder.Tuplet(1, 2, 0, tuplet);
  Open(builder);
  Run(host::MakeRegion(2, 2, 2, 3));
  // Measures 2 and 3 of staff 1 are compared entry by entry: the same positions and displacements,
  // but each copy must be a new entry with its own number.
  for (int measure = 2; measure <= 3; ++measure) {
    const auto& original = document().Entries(1, measure, 0);
    const auto& copy = document().Entries(1, measure, 1);
    ASSERT_EQ(copy.size(), original.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
      EXPECT_EQ(copy[i].position, original[i].position);
      EXPECT_EQ(Displacements(copy[i]), Displacements(original[i]));
      EXPECT_NE(copy[i].entryNumber, original[i].entryNumber);
    }
  }
  // The tuplet must reappear in layer 1 of measure 2 with its third definition word (1024) kept,
  // and the copied entry must carry the tuplet flag.
  const auto& tuplets = document().Tuplets(1, 2, 1);
  ASSERT_EQ(tuplets.size(), 1u);
  EXPECT_EQ(tuplets[0].entryIndex, 0);
  EXPECT_EQ(tuplets[0].definition.words[2], 1024u);
  EXPECT_NE(Entry(1, 2, 1, 0).flags & quavix::entryflag::kTuplet, 0u);
  EXPECT_TRUE(document().Entries(3, 2, 1).empty());  // the other staff is not selected
}

TEST_F(LayerCloneTest, OnRealScoresTheCloneIsWrittenAsASecondVoice) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "qx-layer-clone";
  std::filesystem::create_directories(out);
  for (const std::string& path : {std::string(QX_CORPUS_DIR "/23a-Tuplets.xml"),
                                  std::string(QX_EXAMPLES_DIR "/scores/chorale.musicxml")}) {
    SCOPED_TRACE(path);
    host::musicxml::ImportedScore score;
    host::musicxml::ReadMusicXmlFile(path, score);
    const EREGION whole = score.document.WholeDocument();
    session().Open(std::move(score.document));
    Run(whole);
    // The edited document is moved back into the imported score so WriteChanges can write it
    // against the file it came from.
    score.document = std::move(document());
    // Tuplets in the cloned layer of staff 1 are counted here and again after reading the written
    // text back; the two counts must match.
    std::size_t tuplets = 0;
    for (int measure = 1; measure <= score.document.MeasureCount(); ++measure)
      tuplets += score.document.Tuplets(1, measure, 1).size();

    const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, path);
    const std::filesystem::path file = out / std::filesystem::path(path).filename();
    std::ofstream(file, std::ios::binary) << written.Text();
#if defined(QX_SCHEMA)
    const std::string validate =
        "xmllint --noout --schema \"" QX_SCHEMA "\" \"" + file.string() + "\" 2>/dev/null";
    EXPECT_EQ(std::system(validate.c_str()), 0) << file;
#endif

    host::musicxml::ImportedScore reread;
    host::musicxml::ReadMusicXml(written.Text(), path, reread);
    // Reading the written text back must give the same staff measures as the edited score.
    EXPECT_EQ(qxtest::StaffMeasuresOf(reread), qxtest::StaffMeasuresOf(score));
    std::size_t rereadTuplets = 0;
    for (int measure = 1; measure <= reread.document.MeasureCount(); ++measure)
      rereadTuplets += reread.document.Tuplets(1, measure, 1).size();
    EXPECT_EQ(rereadTuplets, tuplets);
    // Only the tuplet corpus file must yield at least four cloned tuplets; the chorale only has to
    // round-trip.
    if (path.find("Tuplets") != std::string::npos) {
      EXPECT_GE(tuplets, 4u);
    }
    // Resetting the fixture gives the next score a fresh session and plug-in.
    TearDown();
    SetUp();
  }
  // The written files are removed only after both scores are done.
  std::filesystem::remove_all(out);
}

}  // namespace

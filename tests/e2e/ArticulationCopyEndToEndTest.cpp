// A plug-in caches an entry's articulations and copies them onto the
// entries after it through the articulation classes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "e2e/PluginFixture.h"

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/ScoreMarkings.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"

namespace {

// Runs the articulation_copy_plugin module and reads and writes articulation records straight in
// the host document's record store.
class ArticulationCopyTest : public qxtest::PluginTest {
 protected:
  ArticulationCopyTest() : PluginTest("articulation_copy_plugin") {}

  void Articulate(int staff, int measure, int layer, int index,
                  const std::vector<std::uint16_t>& definitions) {
    // Entry hands out a const reference to the document's own entry. Casting away const lets the
    // test set its articulation flag in place before the plug-in runs.
    EXENTRY& entry = const_cast<EXENTRY&>(Entry(staff, measure, layer, index));
    entry.flags |= quavix::entryflag::kArticulation;
    // Each definition becomes one record, keyed by the entry number and its index as the incident.
    // Incidents therefore run 0, 1, ... without gaps, which is what ArticulationsOf relies on.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      EDTArticulation record{};
      record.definition = definitions[i];
      document().Records().Put(quavix::tag::kArticulation,
                               host::EntryDetailKey(entry.entryNumber, static_cast<std::uint16_t>(i)),
                               std::string(reinterpret_cast<const char*>(&record), sizeof record));
    }
  }
  // The definitions of an entry's articulations, incident by incident, and
  // whether its flag says it has any.
  std::pair<std::vector<int>, bool> ArticulationsOf(int staff, int measure, int layer, int index) {
    const EXENTRY& entry = Entry(staff, measure, layer, index);
    std::vector<int> definitions;
    // Reading stops at the first missing incident, so records past a gap would not be seen.
    for (std::uint16_t incident = 0;; ++incident) {
      const std::string* body = document().Records().Find(quavix::tag::kArticulation,
                                                          host::EntryDetailKey(entry.entryNumber, incident));
      if (body == nullptr) break;
      EDTArticulation record{};
      std::memcpy(&record, body->data(), sizeof record);
      definitions.push_back(record.definition);
    }
    return {definitions, (entry.flags & quavix::entryflag::kArticulation) != 0};
  }
};

// Layer 0 of measure 1 holds entries 0 to 4, with a rest at index 3. Entry 1 takes entry 0's {3,
// 7}, and entry 2 keeps its own {5}. The rest takes nothing, and entry 4 takes {5} from entry 2,
// the last articulated entry before the rest. The other layer and measure 2 stay bare.
TEST_F(ArticulationCopyTest, ArticulationsAreCarriedToTheFollowingEntriesOfTheirLayer) {
  Open(host::DocumentBuilder()
           .Staves({1})
           .Measures(2)
           .Chord(1, 1, 0, 0, {{0, 0}})
           .Chord(1, 1, 0, 512, {{1, 0}})
           .Chord(1, 1, 0, 1024, {{2, 0}})
           .Rest(1, 1, 0, 1536)
           .Chord(1, 1, 0, 2048, {{3, 0}})
           .Chord(1, 1, 1, 2560, {{-3, 0}})
           .Chord(1, 2, 0, 0, {{4, 0}}));
  Articulate(1, 1, 0, 0, {3, 7});
  Articulate(1, 1, 0, 2, {5});
  std::uint32_t flags = 0;
  // Init is called before Invoke, as the host does. The flags it reports are not checked here.
  plugin->Init(&flags);
  Invoke(document().WholeDocument());
  using Result = std::pair<std::vector<int>, bool>;
  EXPECT_EQ(ArticulationsOf(1, 1, 0, 0), (Result{{3, 7}, true}));
  EXPECT_EQ(ArticulationsOf(1, 1, 0, 1), (Result{{3, 7}, true}));
  EXPECT_EQ(ArticulationsOf(1, 1, 0, 2), (Result{{5}, true}));
  EXPECT_EQ(ArticulationsOf(1, 1, 0, 3), (Result{{}, false}));  // a rest takes none
  EXPECT_EQ(ArticulationsOf(1, 1, 0, 4), (Result{{5}, true}));
  EXPECT_EQ(ArticulationsOf(1, 1, 1, 0), (Result{{}, false}));  // another layer
  EXPECT_EQ(ArticulationsOf(1, 2, 0, 0), (Result{{}, false}));  // another cell
}

// The kinds of articulation each entry of a score's first staff has, in
// entry order, from the host's records; within an entry in name order, as
// their order carries no meaning.
std::vector<std::vector<std::string>> KindsOf(const host::musicxml::ImportedScore& score) {
  // Only staff 1, layer 0 is read, measure by measure, in the document's entry order.
  std::vector<std::vector<std::string>> kinds;
  for (int measure = 1; measure <= score.document.MeasureCount(); ++measure) {
    for (const EXENTRY& entry : score.document.Entries(1, measure, 0)) {
      std::vector<std::string> names;
      for (std::uint16_t incident = 0;; ++incident) {
        EDTArticulation record{};
        // Reading stops when RecordFrom fails for an incident, whether the record is missing or
        // could not be read into the struct.
        if (!host::musicxml::RecordFrom(
                score.document.Records().Find(quavix::tag::kArticulation,
                                              host::EntryDetailKey(entry.entryNumber, incident)),
                record))
          break;
        // Definitions count from 1, so definition d names ArticulationKinds()[d - 1].
        names.push_back(host::musicxml::ArticulationKinds()[record.definition - 1].name);
      }
      std::sort(names.begin(), names.end());
      kinds.push_back(names);
    }
  }
  return kinds;
}

TEST_F(ArticulationCopyTest, CopiedArticulationsAreWrittenToMusicXml) {
  // Every note is a quarter at octave 4 with a duration of 1, which under divisions of 1 is one
  // beat.
  const auto note = [](const char* step, const std::string& notations) {
    return std::string("<note><pitch><step>") + step +
           "</step><octave>4</octave></pitch><duration>1</duration>" + "<type>quarter</type>" +
           (notations.empty() ? "" : "<notations>" + notations + "</notations>") + "</note>";
  };
  // In measure 1, D takes C's accent and staccato, the rest takes nothing, and F keeps its own
  // fermata. In measure 2, G stays bare because nothing is carried over from measure 1, and B
  // takes A's tenuto.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
      "<part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list>"
      "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
      note("C", "<articulations><staccato/><accent/></articulations>") + note("D", "") +
      "<note><rest/><duration>1</duration></note>" + note("F", "<fermata/>") +
      "</measure><measure number=\"2\">" + note("G", "") +
      note("A", "<articulations><tenuto/></articulations>") + note("B", "") +
      "</measure></part></score-partwise>\n";
  host::musicxml::ImportedScore score;
  host::musicxml::ReadMusicXml(text, "carry.musicxml", score);
  session().Open(std::move(score.document));
  std::uint32_t flags = 0;
  plugin->Init(&flags);
  Invoke(document().WholeDocument());
  // The session owns the document during the run, so it is moved back into the imported score for
  // WriteChanges to compare against the original text.
  score.document = std::move(document());
  using Kinds = std::vector<std::vector<std::string>>;
  const Kinds expected{
      {"accent", "staccato"}, {"accent", "staccato"}, {}, {"fermata"}, {}, {"tenuto"}, {"tenuto"}};
  ASSERT_EQ(KindsOf(score), expected);

  const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, "carry.musicxml");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "qx-carried.musicxml";
  std::ofstream(file, std::ios::binary) << written.Text();
#if defined(QX_SCHEMA)
  // Schema validation runs only in builds that define QX_SCHEMA. A non-zero exit from xmllint
  // fails the expectation.
  const std::string validate =
      "xmllint --noout --schema \"" QX_SCHEMA "\" \"" + file.string() + "\" 2>/dev/null";
  EXPECT_EQ(std::system(validate.c_str()), 0);
#endif
  std::filesystem::remove(file);
  host::musicxml::ImportedScore reread;
  // The written text is read back from memory, not from the removed file, to check that the copied
  // articulations survive a round trip.
  host::musicxml::ReadMusicXml(written.Text(), "carried.musicxml", reread);
  EXPECT_EQ(KindsOf(reread), expected);
}

}  // namespace

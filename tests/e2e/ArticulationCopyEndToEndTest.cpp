// A plug-in caches an entry's articulations and copies them onto the
// entries after it through the articulation classes.
#include <cstring>
#include <string>
#include <vector>

#include "e2e/PluginFixture.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"

namespace {

class ArticulationCopyTest : public qxtest::PluginTest {
 protected:
  ArticulationCopyTest() : PluginTest("QX_ARTICULATION_COPY_PLUGIN_PATH") {}

  void Articulate(int staff, int measure, int layer, int index, const std::vector<std::uint16_t>& definitions) {
    EXENTRY& entry = const_cast<EXENTRY&>(Entry(staff, measure, layer, index));
    entry.flags |= quavix::entryflag::kArticulation;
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
    for (std::uint16_t incident = 0;; ++incident) {
      const std::string* body =
          document().Records().Find(quavix::tag::kArticulation, host::EntryDetailKey(entry.entryNumber, incident));
      if (body == nullptr) break;
      EDTArticulation record{};
      std::memcpy(&record, body->data(), sizeof record);
      definitions.push_back(record.definition);
    }
    return {definitions, (entry.flags & quavix::entryflag::kArticulation) != 0};
  }
};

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

}  // namespace

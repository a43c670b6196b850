// Expressions, MIDI expressions, articulations, staff settings and pages as
// the reader makes them from a score, read through the host's store and its
// record and layout functions.
#include "host/musicxml/ScoreMarkings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/api/HostApi.h"
#include "host/document/Session.h"
#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/ScoreDump.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"
#include "tests/musicxml/MarkingRecords.h"

namespace {

using host::NumberedKey;
using host::RecordKey;
using host::musicxml::ImportedScore;
using qxtest::Expression;
using qxtest::ExpressionsOf;
using qxtest::Get;
namespace tag = quavix::tag;

// Wraps a part list and the parts in a partwise score of version 4.0 under an XML declaration;
// every test in this file builds its input through it, so the parts passed in must already be
// well-formed measures.
std::string Score(const std::string& partList, const std::string& parts) {
  return "<?xml version=\"1.0\"?>\n<score-partwise version=\"4.0\"><part-list>" + partList + "</part-list>" + parts +
         "</score-partwise>\n";
}

// One note on the given step in octave 4 lasting one division, which is a quarter wherever
// divisions is 1; extra goes in just before </note>, which is how notations are added.
std::string Quarter(char step, const std::string& extra = "") {
  return std::string("<note><pitch><step>") + step + "</step><octave>4</octave></pitch><duration>1</duration>" +
         extra + "</note>";
}

// A piano part of two staves and a one-staff part, in two measures.
// Divisions 1: a quarter is 1024 EDU.
const std::string kDirections = Score(
    "<score-part id=\"P1\"><part-name>Piano</part-name></score-part><score-part id=\"P2\"/>",
    "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions><staves>2</staves></attributes>"
    // No <staff>: the whole part.
    "<direction><direction-type><words>dolce</words></direction-type></direction>" +
        Quarter('C') +
        // After the first quarter, on staff 2, shown a quarter later; its
        // sound takes effect where it stands, as its offset does not say
        // sound="yes".
        "<direction><direction-type><dynamics><p/></dynamics></direction-type><offset>1</offset>"
        "<staff>2</staff><sound dynamics=\"54.44\"/></direction>" +
        Quarter('D') +
        "</measure><measure number=\"2\">"
        // Words and dynamics in one direction: two expressions, in the order they come.
        "<direction><direction-type><dynamics><sf/><other-dynamics>z</other-dynamics></dynamics></direction-type>"
        "<direction-type><words>Allegro </words><words>&amp; vivo</words></direction-type><staff>1</staff>"
        "</direction>" +
        Quarter('E') + Quarter('F') +
        "</measure></part>"
        "<part id=\"P2\"><measure number=\"1\"><attributes><divisions>2</divisions></attributes>"
        "<note><rest/><duration>2</duration></note>"
        // The same text as in the first part: the same definition.
        "<direction><direction-type><words>dolce</words></direction-type><offset sound=\"yes\">2</offset>"
        "<sound tempo=\"96\"/></direction>"
        "<note><rest/><duration>2</duration></note></measure>"
        "<measure number=\"2\"><sound tempo=\"120.5\" dynamics=\"80\"/>"
        "<direction><direction-type><dynamics><p/></dynamics></direction-type></direction>"
        "<note><rest/><duration>4</duration></note></measure></part>");

TEST(ScoreMarkingsTest, DirectionsBecomeExpressionsOnTheirStavesAndSoundsMidiExpressions) {
  ImportedScore score;
  host::musicxml::ReadMusicXml(kDirections, "directions.musicxml", score);
  // In measure 1 below, the dolce without a staff lists both piano staves; p is shown at 2048, a
  // quarter after the first note; and the second part's dolce, after a rest of 2 at divisions 2
  // (1024) and an offset of 2 (another 1024), also lands at 2048, on staff 3.
  const host::RecordStore& store = score.document.Records();
  // Incidents run through the measure part after part.
  EXPECT_EQ(ExpressionsOf(store, 1), (std::vector<Expression>{{0, 1, "words", "dolce", {1, 2}},
                                                               {2048, 2, "dynamics", "p", {}},
                                                               {2048, 3, "words", "dolce", {}}}));
  // Measure 2: the sf and the other-dynamics z become the one text sfz, the two words join as
  // Allegro & vivo with the first one's space kept, and the second part's p stands at 0 on staff
  // 3, the only staff that part has.
  EXPECT_EQ(ExpressionsOf(store, 2), (std::vector<Expression>{{0, 1, "dynamics", "sfz", {}},
                                                               {0, 1, "words", "Allegro & vivo", {}},
                                                               {0, 3, "dynamics", "p", {}}}));
  // Equal texts of a category share a definition: dolce, p, sfz, Allegro & vivo.
  EXPECT_EQ(store.Count(tag::kTextExpressionDef), 4u);
  // The first definition made is dolce, met first in the piano part; its second direction comes
  // from the second part, so shared definitions reach across parts.
  EXPECT_EQ(score.expressions[0].directions.size(), 2u) << "dolce is used twice";
  // Text blocks of expressions come after the part name's.
  EXPECT_EQ(Get<EDTTextExpressionDef>(store, tag::kTextExpressionDef, NumberedKey(1)).textBlock, 2);

  // The first three fields follow the CellDetailKey the records are stored under (staff, measure,
  // incident); the last three are what the record must hold.
  struct Midi {
    int staff, measure, incident, position, kind, value;
  };
  // Values are the sound numbers in hundredths: 54.44 gives 5444 and 120.5 gives 12050. The
  // staff-2 dynamics sits at 1024, where its direction stands, not at the shown 2048. The sound of
  // the second part's measure 2 yields two records, incidents 0 and 1, tempo first. Directions
  // without a sound, such as the piano's dolce and the second part's p, make no record.
  const Midi midi[] = {
      {2, 1, 0, 1024, quavix::midiexpressionkind::kDynamics, 5444},
      {3, 1, 0, 2048, quavix::midiexpressionkind::kTempo, 9600},  // after a quarter, offset a quarter with sound
      {3, 2, 0, 0, quavix::midiexpressionkind::kTempo, 12050},    // a sound of the measure itself
      {3, 2, 1, 0, quavix::midiexpressionkind::kDynamics, 8000},
  };
  // Comparing the count with the table's length makes an extra MIDI record fail the test, not only
  // a wrong one.
  EXPECT_EQ(store.Count(tag::kMidiExpression), std::size(midi));
  for (const Midi& m : midi) {
    const auto record = Get<EDTMidiExpression>(
        store, tag::kMidiExpression,
        host::CellDetailKey(static_cast<std::uint16_t>(m.staff), static_cast<std::uint16_t>(m.measure),
                            static_cast<std::uint16_t>(m.incident)));
    EXPECT_EQ(record.position, m.position) << m.staff << " " << m.measure;
    EXPECT_EQ(record.kind, m.kind) << m.staff << " " << m.measure;
    EXPECT_EQ(record.value, m.value) << m.staff << " " << m.measure;
  }
}

TEST(ScoreMarkingsTest, ExpressionPositionsSplitIntoTheirHalvesAndNeverStartBeforeTheMeasure) {
  // Divisions 1; a whole of 70 quarters puts the second direction past 65535.
  const std::string score = Score(
      "<score-part id=\"P1\"/>",
      "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>"
      "<direction><direction-type><words>a</words></direction-type><offset>-3</offset></direction>"
      "<note><rest/><duration>70</duration></note>"
      "<direction><direction-type><words>b</words></direction-type></direction></measure></part>");
  ImportedScore imported;
  host::musicxml::ReadMusicXml(score, "long.musicxml", imported);
  // The two directions are incidents 0 and 1 under key 1, in the order they stand in the measure.
  const auto first = Get<EDTExpression>(imported.document.Records(), tag::kExpression, NumberedKey(1, 0));
  const auto second = Get<EDTExpression>(imported.document.Records(), tag::kExpression, NumberedKey(1, 1));
  // An offset of -3 would put a at -3072 EDU, before the measure begins, so both halves of its
  // position are 0.
  EXPECT_EQ(first.positionLow, 0);
  EXPECT_EQ(first.positionHigh, 0);
  // 71680 = 65536 + 6144.
  EXPECT_EQ(second.positionHigh, 1);
  EXPECT_EQ(second.positionLow, 6144);
}

TEST(ScoreMarkingsTest, ArticulationsAreEntryDetailsOnceAKindPointingToTheHostsDefinitions) {
  const std::string score = Score(
      "<score-part id=\"P1\"/>",
      "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>" +
          Quarter('C', "<notations><articulations><staccato/><accent/></articulations></notations>") +
          // A chord whose notes carry a tenuto twice and a fermata: one record each.
          Quarter('E', "<notations><articulations><tenuto/></articulations></notations>") +
          "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration>"
          "<notations><articulations><tenuto/></articulations></notations>"
          "<notations><fermata type=\"inverted\"/></notations></note>" +
          Quarter('F') +
          "<note><rest/><duration>1</duration><notations><fermata/><articulations><other-articulation>x"
          "</other-articulation><breath-mark/></articulations></notations></note>"
          "</measure></part>");
  ImportedScore imported;
  host::musicxml::ReadMusicXml(score, "articulations.musicxml", imported);
  const host::RecordStore& store = imported.document.Records();
  // Entries of staff 1, measure 1; the chord of E and G counts as one entry, so the four are C,
  // the chord, F and the rest.
  const std::vector<EXENTRY>& entries = imported.document.Entries(1, 1, 0);
  ASSERT_EQ(entries.size(), 4u);
  // The chord's two tenutos give one record and the inverted fermata is stored under the plain
  // fermata kind; on the rest the fermata comes first because its notations come first, and the
  // other-articulation between it and the breath-mark is dropped.
  const std::vector<std::vector<std::string>> expected = {
      {"staccato", "accent"}, {"tenuto", "fermata"}, {}, {"fermata", "breath-mark"}};
  for (std::size_t e = 0; e < entries.size(); ++e) {
    std::vector<std::string> names;
    // Walks incident numbers up from 0 until a key has no record, so an entry's articulations must
    // be numbered without gaps; one after a gap would go uncounted and fail the comparison.
    for (std::uint16_t i = 0;; ++i) {
      const RecordKey key = host::EntryDetailKey(entries[e].entryNumber, i);
      if (store.Find(tag::kArticulation, key) == nullptr) break;
      const auto articulation = Get<EDTArticulation>(store, tag::kArticulation, key);
      // definition is a 1-based index into ArticulationKinds, which is why the name lookup below
      // subtracts one.
      ASSERT_GE(articulation.definition, 1);
      ASSERT_LE(articulation.definition, host::musicxml::kArticulationKindCount);
      // The definition the record names is stored, and is the kind's.
      const auto definition = Get<EDTArticulationDef>(store, tag::kArticulationDef, NumberedKey(articulation.definition));
      EXPECT_EQ(definition.mainSymbolFont, host::musicxml::kMusicFont);
      EXPECT_NE(definition.autoPosition & quavix::articulationflag::kAutoPosition, 0);
      names.push_back(host::musicxml::ArticulationKinds()[articulation.definition - 1].name);
    }
    EXPECT_EQ(names, expected[e]) << "entry " << e + 1;
    // The entry's articulation flag must be set exactly when at least one record was found, so F,
    // with none, must have it clear.
    EXPECT_EQ((entries[e].flags & quavix::entryflag::kArticulation) != 0, !expected[e].empty()) << "entry " << e + 1;
  }
  // The whole table is there, whether the score uses a kind or not.
  EXPECT_EQ(store.Count(tag::kArticulationDef), static_cast<std::size_t>(host::musicxml::kArticulationKindCount));
  // ArticulationDefinition gives the same 1-based number the records hold, and 0 for a name
  // outside the table.
  EXPECT_EQ(host::musicxml::ArticulationDefinition("soft-accent"), 16);
  EXPECT_EQ(host::musicxml::ArticulationDefinition("other-articulation"), 0);
  // What the host has no definition for is left out, and said so.
  ASSERT_EQ(imported.skipped.size(), 1u);
  // The other-articulation on the rest yields a single note, identified by its what text and its
  // firstAt place.
  EXPECT_NE(imported.skipped[0].what.find("<other-articulation>"), std::string::npos);
  EXPECT_EQ(imported.skipped[0].firstAt, "part P1, measure 1, staff 1");
}

TEST(ScoreMarkingsTest, DumpShowsTheMarkingsDecodedAndWhatWasLeftOut) {
  const std::string score = Score(
      "<score-part id=\"P1\"/>",
      "<part id=\"P1\"><measure><attributes><divisions>1</divisions><staves>2</staves></attributes>"
      "<direction><direction-type><words>dolce</words></direction-type><sound tempo=\"96\"/></direction>" +
          Quarter('C', "<notations><articulations><staccato/><other-articulation/></articulations></notations>") +
          "</measure></part>");
  ImportedScore imported;
  host::musicxml::ReadMusicXml(score, "dump.musicxml", imported);
  std::ostringstream text, json;
  host::musicxml::DumpText(imported, text);
  host::musicxml::DumpJson(imported, json);
  // Each line must occur verbatim somewhere in the text dump, newline included; their order is not
  // checked. The other-articulation on the C is left out and reported once, and staccato shows as
  // definition 3.
  for (const char* line :
       {"record SODY key 1 0 0 0: 24 bytes, definition 1, text \"dolce\", position 0, staff 1, flags 0, staff list 1\n",
        "record SODT key 1 0 0 0: 16 bytes, text block 1, category \"words\", text \"dolce\"\n",
        "record otDC key 1 1 0 0: 2 bytes, staff 2\n",
        "record dtME key 1 1 0 0: 10 bytes, position 0, kind \"tempo (quarter notes a minute)\", value in hundredths 9600\n",
        "record edIM key 1 0 0 0: 10 bytes, entry 1, definition 3, articulation \"staccato\"\n",
        "record SOSC key 2 1 0 0: 114 bytes, from position 0, transposition 0, full name block 0\n",
        "record SOPG key 1 0 0 0: 28 bytes, first system 1\n",
        "note: skipped an articulation the host has no definition for: <other-articulation>, 1 time, first at part "
        "P1, measure 1, staff 1\n"}) {
    EXPECT_NE(text.str().find(line), std::string::npos) << line;
  }
  // The JSON dump must carry the same entry, definition and articulation fields for staccato.
  EXPECT_NE(json.str().find("\"entry\": 1, \"definition\": 3, \"articulation\": \"staccato\""), std::string::npos);
  // The skipped note must open a notes array, indented as shown; the whole JSON is printed on
  // failure.
  EXPECT_NE(json.str().find("\"notes\": [\n    {\"skipped\": \"an articulation"), std::string::npos) << json.str();
}

// Session::Current is shared across tests, so the document is cleared before and after each one;
// otherwise a document left open would be seen by the next test.
class SessionScoreTest : public ::testing::Test {
 protected:
  void SetUp() override { host::Session::Current().Reset(); }
  void TearDown() override { host::Session::Current().Reset(); }
  // Only the document moves into the session; the rest of the ImportedScore is dropped at the end
  // of the call.
  void Open(const std::string& text) {
    ImportedScore score;
    host::musicxml::ReadMusicXml(text, "session.musicxml", score);
    host::Session::Current().Open(std::move(score.document));
  }
};

// The transposition word of the settings a plug-in loads for a point; -1
// when the host delivers none.
int SettingsAt(int staff, int measure, std::int32_t position) {
  RecordKey key = host::StaffPointKey(static_cast<std::uint16_t>(staff), static_cast<std::uint16_t>(measure), position);
  // A copy of the key, so the check below can tell whether LoadEData rewrote the caller's key.
  const RecordKey asked = key;
  EDTStaff record{};
  // Passed in as the room in record and expected back as the size delivered, which must be the
  // full 114-byte staff record.
  std::int32_t size = sizeof record;
  // A zero return means nothing was delivered, as for a negative position, measure 0 or a staff
  // past the last in the cases below.
  if (host::api::LoadEData(tag::kCurrentStaffSpec, key.data(), &record, &size, quavix::kInterfaceVersion) == 0)
    return -1;
  EXPECT_EQ(size, 114);
  EXPECT_EQ(key, asked) << "the key stays as the plug-in gave it";
  return record.transposition;
}

TEST_F(SessionScoreTest, StaffSettingsAreThoseOfTheLastChangeAtOrBeforeAPoint) {
  // Staff 1 and 2 of a part in B flat; from measure 2 after a whole of 100
  // quarters (102400 EDU), in E flat; from measure 3 staff 2 alone in F.
  Open(Score("<score-part id=\"P1\"/><score-part id=\"P2\"/>",
             "<part id=\"P1\"><measure><attributes><divisions>1</divisions><staves>2</staves>"
             "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                 Quarter('C') +
                 "</measure><measure><note><rest/><duration>100</duration></note>"
                 "<attributes><transpose><diatonic>-5</diatonic><chromatic>-9</chromatic></transpose></attributes>" +
                 Quarter('C') +
                 "</measure><measure><attributes><transpose number=\"2\"><diatonic>-4</diatonic>"
                 "<chromatic>-7</chromatic></transpose></attributes>" +
                 Quarter('C') + "</measure></part><part id=\"P2\"><measure>" + Quarter('C') + "</measure><measure>" +
                 Quarter('C') + "</measure><measure>" + Quarter('C') + "</measure></part>"));
  // The expected words come from the function that builds them, so this test checks which change
  // applies where; the word's own layout is checked in ScoreRecordsTest.
  const int bFlat = host::musicxml::TranspositionWord(-1, -2);
  const int eFlat = host::musicxml::TranspositionWord(-5, -9);
  const int f = host::musicxml::TranspositionWord(-4, -7);
  struct Case {
    int staff, measure;
    std::int32_t position;
    int expected;
  };
  // Staff 2 turns to E flat in measure 2 because that transpose has no number and so covers both
  // staves; only staff 2 turns to F in measure 3, and measure 99, past the end, still gets F.
  // Staff 3 belongs to the second part, which has no transposition, so 0.
  const Case cases[] = {
      {1, 1, 0, bFlat},       {1, 1, 512, bFlat},      {1, 2, 0, bFlat},
      // 40000 is below 102400, though its low half is above 102400's.
      {1, 2, 40000, bFlat},   {1, 2, 102399, bFlat},   {1, 2, 102400, eFlat},
      {1, 2, 200000, eFlat},  {1, 3, 0, eFlat},        {2, 2, 102400, eFlat},
      {2, 3, 0, f},           {2, 99, 0, f},           {3, 1, 0, 0},
      {3, 3, 4096, 0},        {1, 1, -1, -1},          {1, 0, 0, -1},
      {4, 1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsAt(c.staff, c.measure, c.position), c.expected)
        << "staff " << c.staff << ", measure " << c.measure << ", position " << c.position;
  }
  // The staff record keeps the part's first transposition.
  const auto staff2 = Get<EDTStaff>(host::Session::Current().document().Records(), tag::kStaff, NumberedKey(2));
  // NumberedKey(2) is staff 2, whose record still holds B flat although the part changed twice.
  EXPECT_EQ(staff2.transposition, bFlat);
}

TEST_F(SessionScoreTest, PagesBeginWithTheSystemOfTheirFirstMeasureAndTheLayoutAnswersForThem) {
  // The second part begins a system in measure 4; pages begin in 3 and 5.
  std::string first, second;
  // Breaks from both parts combine: systems begin in measures 1, 2, 3, 4 and 5, so system n starts
  // measure n, and the new pages in 3 and 5 give pages starting at systems 1, 3 and 5.
  for (int m = 1; m <= 5; ++m) {
    const char* print = m == 2 ? "<print new-system=\"yes\"/>" : m == 3 || m == 5 ? "<print new-page=\"yes\"/>" : "";
    first += std::string("<measure>") + print + Quarter('C') + "</measure>";
    second += std::string("<measure>") + (m == 4 ? "<print new-system=\"yes\"/>" : "") + Quarter('C') + "</measure>";
  }
  EXPECT_EQ(host::api::UpdateLayout(1, 0, quavix::kInterfaceVersion), 0) << "no document is open";
  Open(Score("<score-part id=\"P1\"/><score-part id=\"P2\"/>",
             "<part id=\"P1\">" + first + "</part><part id=\"P2\">" + second + "</part>"));
  const host::RecordStore& store = host::Session::Current().document().Records();
  ASSERT_EQ(store.Count(tag::kPage), 3u);
  EXPECT_EQ(Get<EDTPage>(store, tag::kPage, NumberedKey(1)).firstSystem, 1);
  EXPECT_EQ(Get<EDTPage>(store, tag::kPage, NumberedKey(2)).firstSystem, 3);
  EXPECT_EQ(Get<EDTPage>(store, tag::kPage, NumberedKey(3)).firstSystem, 5);
  struct Case {
    int page, onlyThisPage, expected;
  };
  // With a zero flag UpdateLayout returns the number of pages from the given one to the last (3
  // from page 1, 2 from page 2); any nonzero flag gives 1, that page alone; page 0, -1 or one past
  // the last gives 0.
  for (const Case& c : {Case{1, 0, 3}, Case{2, 0, 2}, Case{2, 1, 1}, Case{3, 7, 1}, Case{4, 0, 0}, Case{0, 0, 0},
                        Case{-1, 1, 0}}) {
    EXPECT_EQ(host::api::UpdateLayout(c.page, c.onlyThisPage, quavix::kInterfaceVersion), c.expected)
        << "page " << c.page << ", flag " << c.onlyThisPage;
  }
  // A score without print elements is one page of one system.
  Open(Score("<score-part id=\"P1\"/>", "<part id=\"P1\"><measure>" + Quarter('C') + "</measure></part>"));
  // Opening again replaces the session's document, so this count is of the new one-measure score
  // alone.
  EXPECT_EQ(host::Session::Current().document().Records().Count(tag::kPage), 1u);
  EXPECT_EQ(Get<EDTPage>(host::Session::Current().document().Records(), tag::kPage, NumberedKey(1)).firstSystem, 1);
  EXPECT_EQ(host::api::UpdateLayout(1, 0, quavix::kInterfaceVersion), 1);
}

}  // namespace

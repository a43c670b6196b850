/*
 * Checks that ClassName, called through an __FCBase pointer, answers each framework object's own
 * class name, or the nearest base's name where a class defines none. The first test builds note
 * entry, cell, collection, browser, handler, region and cell objects, with the entry standing on a
 * one-chord test frame. The second builds record classes, their collections and browsers, and
 * gives each record class the interface version.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drop2nds/Drop2nds.h"
#include "framework/Framework.h"
#include "support/TestFrame.h"

namespace {

// Every class answers its own name, except those that keep their base's.
TEST(ClassNameTest, EachClassAnswersItsNameOrItsNearestBasesWhereItDefinesNone) {
  qxtest::TestFrame frame;
  frame.Chord(0, {{1}});
  // The entry stands on the frame's first entry and has no previous entry; its item 0 is the note
  // whose name is checked next.
  FCNoteEntry entry(frame.get(), 0, nullptr);
  FCNoteEntryCell cell(1, 1);
  __FCNoteEntryCollection entries;
  FCBrowserNoteEntries browser;
  FCDrop2ndHandler handler;
  FCIteratorHandler plain;
  FCMusicRegion region;
  FCCell oneCell(1, 1);
  FCCells cells;
  __FCCollection collection;
  const std::vector<std::pair<const __FCBase*, std::string>> cases = {
      {&entry, "FCNoteEntry"},       {entry.GetItemAt(0), "FCNote"},  {&cell, "FCNoteEntryCell"},
      {&entries, "__FCCollection"},  {&browser, "__FCBrowserBase"},   {&handler, "FCIteratorHandler"},
      {&plain, "FCIteratorHandler"}, {&region, "FCMusicRegion"},      {&oneCell, "FCCell"},
      {&cells, "FCCells"},           {&collection, "__FCCollection"},
  };
  // Each object is paired with the name it must answer. The call goes through the base pointer, so
  // the most derived override of ClassName decides the answer.
  for (const auto& [object, name] : cases) EXPECT_EQ(object->ClassName(), name);
  // A newly built FCDrop2ndHandler is expected to report its save flag as set.
  EXPECT_TRUE(handler.GetSaveFlag());
}

// The record classes, their collections and browsers.
TEST(ClassNameTest, RecordClassesAnswerTheirNames) {
  // The record classes take this interface version; the collections, browsers, FCString and
  // FCFontInfo are built without it.
  const QxULong v = quavix::kInterfaceVersion;
  FCMeasure measure(v);
  FCMeasures measures;
  FCMeasureNumberRegion region(v);
  FCMeasureNumberRegions regions;
  FCKeySignature key(v);
  FCString text;
  FCStrings texts;
  FCFontInfo font;
  FCRawText raw(v);
  FCTextBlock block(v);
  FCClefDef clef(v);
  FCBrowserMeasures browser;
  FCExpression expression(v);
  FCExpressions expressions;
  FCTextExpressionDef definition(v);
  FCStaffListElement listElement(v);
  FCStaffListElements listElements;
  FCMidiExpression midiExpression(v);
  FCBrowserExpressions expressionBrowser;
  FCBrowserMidiExpressions midiExpressionBrowser;
  FCArticulation articulation(v);
  FCArticulations articulations;
  FCArticulationDef articulationDef(v);
  const std::vector<std::pair<const __FCBase*, std::string>> cases = {
      {&measure, "FCMeasure"},
      {&measures, "FCMeasures"},
      {&region, "FCMeasureNumberRegion"},
      {&regions, "FCMeasureNumberRegions"},
      {&key, "FCKeySignature"},
      {&text, "FCString"},
      {&texts, "FCStrings"},
      {&font, "__FCBase"},  // no operations of its own
      {&raw, "FCRawText"},
      {&block, "FCTextBlock"},
      {&clef, "FCClefDef"},
      {&browser, "FCBrowserMeasures"},
      {&expression, "FCExpression"},
      {&expressions, "FCExpressions"},
      {&definition, "FCTextExpressionDef"},
      {&listElement, "FCStaffListElement"},
      {&listElements, "FCStaffListElements"},
      {&midiExpression, "FCMidiExpression"},
      {&expressionBrowser, "__FCBrowserBase"},  // the region browsers keep their base's name
      {&midiExpressionBrowser, "__FCBrowserBase"},
      {&articulation, "FCArticulation"},
      {&articulations, "FCArticulations"},
      {&articulationDef, "FCArticulationDef"},
  };
  for (const auto& [object, name] : cases) EXPECT_EQ(object->ClassName(), name);
}

}  // namespace

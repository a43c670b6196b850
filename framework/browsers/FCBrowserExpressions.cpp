/*
 * Both handlers offer only the records whose measure position IsCellPosWithin the region for that
 * cell. Each returns false once the handler's Iterate refuses, which ends the region walk.
 */
#include "framework/browsers/FCBrowserExpressions.h"

#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCExpression.h"
#include "framework/score/FCMidiExpression.h"

bool FCBrowserExpressions::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                    FCMusicRegion* region) {
  bool result = true;
  // The expressions assigned to the cell's staff itself: no staff list.
  FCExpressions expressions;
  expressions.LoadAllInCell(cell, FCStaffListElement::STAFFLISTMODE_0, quavix::kInterfaceVersion);
  for (int i = 0; i < expressions.GetCount() && result; ++i) {
    FCExpression* expression = expressions.GetItemAt(i);
    // The loop condition stops after the first refused Iterate; records outside the region leave
    // result as it was.
    if (region->IsCellPosWithin(cell, expression->GetMeasurePos())) result = handler->Iterate(expression);
  }
  return result;  // the expressions go with the collection
}

bool FCBrowserMidiExpressions::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                        FCMusicRegion* region) {
  FCMidiExpression midiExpression(quavix::kInterfaceVersion);
  midiExpression.SetCell(cell);
  // A cell with no MIDI expressions answers true, so the region walk goes on to the next cell.
  if (!midiExpression.LoadFirst()) return true;
  bool result = true;
  do {
    if (region->IsCellPosWithin(cell, midiExpression.GetMeasurePos())) {
      result = handler->Iterate(&midiExpression);
      if (!result) break;
    }
  } while (midiExpression.LoadNext());
  return result;
}

// Region browsers over expressions: each hands a handler, cell by cell, the
// records of the cell that lie inside the region. The expression browser
// offers the expressions assigned to the cell's staff (clones that live
// until the cell is done); the MIDI expression browser offers one working
// object, reloaded with each record of the cell. A handler that keeps one
// makes its own clone.
#pragma once

#include "framework/browsers/FCBrowserBase.h"

class FCBrowserExpressions : public __FCBrowserRegionBase {
 public:
  // Searching is not supported: none, without calling the handler.
  __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
  bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler, FCMusicRegion* region) override;
};

class FCBrowserMidiExpressions : public __FCBrowserRegionBase {
 public:
  // Searching is not supported: none, without calling the handler.
  __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
  bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler, FCMusicRegion* region) override;
};

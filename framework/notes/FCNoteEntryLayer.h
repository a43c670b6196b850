// The note entries of one layer of one staff across a run of measures: one
// frame per measure, the entries of all of them in one chain. The layer owns
// the frames it loads and releases each exactly once, on the next load or
// when it is destroyed; its entry objects point into those frames, so every
// change made through them reaches the document when the layer is saved.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/notes/FCNoteEntryCell.h"
#include "interface/HostRecords.h"

class FCIteratorHandler;
class FCMusicRegion;

class FCNoteEntryLayer : public __FCNoteEntryCollection {
 public:
  // Layer (from 0), staff ID, first and last measure; a last measure of -1
  // stands for the document's last measure. Nothing is loaded yet.
  FCNoteEntryLayer(short layer, short staffId, short startMeasure, short endMeasure);
  FCNoteEntryLayer(const FCNoteEntryLayer&) = delete;
  FCNoteEntryLayer& operator=(const FCNoteEntryLayer&) = delete;
  ~FCNoteEntryLayer() override;

  const char* ClassName() const override { return "FCNoteEntryLayer"; }

  // (Re)loads one frame per measure and builds the entries; false, leaving
  // the layer empty, when the host gives no frame for a measure to load.
  bool Load();
  // Writes every loaded frame back; frames that held entries the host had
  // not numbered yet are reloaded so that the entries see their numbers.
  // False when any write failed (the others are still written).
  bool Save();
  // Turns the layer into a copy of its stored entries at another layer,
  // staff and start measure; false, leaving it empty, when a frame at
  // either place cannot be loaded.
  bool _LoadRedir(short layer, short staffId, short startMeasure);
  // A new layer holding such a copy; the caller owns it, loaded or not.
  FCNoteEntryLayer* CreateCloneEntries(short layer, short staffId, short startMeasure);
  // Stores the tuplet definitions of the copied layer's entries for this
  // layer's entries, index by index; false when the entry counts differ.
  bool CloneTuplets(FCNoteEntryLayer* source);
  // The measure's frame duration as the host reports it; 0 outside the
  // layer or for a measure that was not loaded.
  int CalcFrameDuration(int measure);
  // Hands every entry inside the region to the handler; the count of
  // Iterate calls that returned true. Saves nothing.
  int ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region);

  void _SetupEntries();
  // The frame reloaded, with this layer's entries moved onto it; the old
  // frame is released. When no complete reload comes back the old frame is
  // kept and returned, so no entry points into released memory.
  EXTGF2005a* _SilentTGFUpdate(EXTGF2005a* frame);

  short GetLayer() const { return _layer; }
  short GetStaff() const { return _staffId; }
  short GetStartMeasure() const { return _startMeasure; }
  short GetEndMeasure() const { return _endMeasure; }
  bool GetOnlyShown() const { return _onlyShown; }
  void SetOnlyShown(bool onlyShown) { _onlyShown = onlyShown; }
  std::int32_t _GetFrameCount() const { return _frameCount; }
  // The frame of the measure, or none.
  EXTGF2005a* _GetFrame(int measure) const;

 private:
  // Drops the entries, then releases every frame and the table.
  void ReleaseAll();
  bool LayerShown(short layer) const;

  short _layer;
  short _staffId;
  short _startMeasure;
  short _endMeasure;
  bool _onlyShown = true;
  std::int32_t _frameCount = 0;
  std::vector<EXTGF2005a*> _frames;  // slot k: measure start + k; null when not loaded
};

#include "framework/notes/FCNoteEntryLayer.h"

#include <cstring>

#include "framework/browsers/FCBrowserMeasures.h"
#include "framework/collections/FCCollection.h"
#include "framework/records/RecordKeyFields.h"
#include "framework/regions/FCMusicRegion.h"
#include "interface/HostTypes.h"
#include "interface/RecordTags.h"
#include "pdk/binding/HostFunctions.h"
#include "pdk/frames/FrameServices.h"

using quavix::kInterfaceVersion;

namespace {

// Load flags of FX_LoadTGF: an ordinary load, and the quiet reload of a
// frame the layer already holds or is about to fill.
constexpr short kOrdinaryLoad = 1;
constexpr short kQuietLoad = 0;

class CountingHandler : public FCIteratorHandler {
 public:
  bool Iterate(__FCBase*) override { return true; }
};

// The document's measure count. Measures are numbered from 1, so they are
// counted from measure 1: a count from item 0 finds none on a host that has
// no measure 0, and one too many on a host that has.
short CountMeasures() {
  FCBrowserMeasures measures;
  CountingHandler counter;
  const int count = measures.ToEndFrom(1, &counter);
  return static_cast<short>(count > 0x7FFF ? 0x7FFF : count);
}

short SlotOfStaff(short staffId) { return FX_InstToSlot(staffId, 0, kInterfaceVersion); }

bool HasUnnumberedEntry(const EXTGF2005a* frame) {
  for (int i = 0; i < pdk::FrameEntryCount(frame); ++i) {
    if (frame->entries[i].entryNumber == 0) return true;
  }
  return false;
}

}  // namespace

FCNoteEntryLayer::FCNoteEntryLayer(short layer, short staffId, short startMeasure, short endMeasure)
    : _layer(layer),
      _staffId(staffId),
      _startMeasure(startMeasure),
      _endMeasure(endMeasure == -1 ? CountMeasures() : endMeasure) {}

FCNoteEntryLayer::~FCNoteEntryLayer() { ReleaseAll(); }

void FCNoteEntryLayer::ReleaseAll() {
  // The entries point into the frames: they go first.
  _FreeElements(&FCNoteEntry::_Dispose);
  _SetCount(0);
  for (EXTGF2005a* frame : _frames) {
    if (frame != nullptr) FX_FreeTGF(frame, kInterfaceVersion);
  }
  _frames.clear();
  _frameCount = 0;
}

bool FCNoteEntryLayer::LayerShown(short layer) const {
  return !_onlyShown || FX_GetShowLayer(layer, kInterfaceVersion) != 0;
}

EXTGF2005a* FCNoteEntryLayer::_GetFrame(int measure) const {
  const int k = measure - _startMeasure;
  return k >= 0 && k < _frameCount ? _frames[static_cast<std::size_t>(k)] : nullptr;
}

bool FCNoteEntryLayer::Load() {
  ReleaseAll();
  const int n = _endMeasure - _startMeasure + 1;
  if (n <= 0) return false;
  _frames.assign(static_cast<std::size_t>(n), nullptr);
  _frameCount = n;
  const short slot = SlotOfStaff(_staffId);
  for (int k = 0; k < n; ++k) {
    if (!LayerShown(_layer)) continue;
    EXTGF2005a* frame =
        FX_LoadTGF(0, slot, static_cast<short>(_startMeasure + k), _layer, kOrdinaryLoad, kInterfaceVersion);
    if (frame == nullptr) {
      ReleaseAll();
      return false;
    }
    _frames[static_cast<std::size_t>(k)] = frame;
  }
  _SetupEntries();
  return true;
}

void FCNoteEntryLayer::_SetupEntries() {
  // One chain through every loaded measure.
  FCNoteEntry* previous = nullptr;
  for (EXTGF2005a* frame : _frames) {
    if (frame == nullptr) continue;
    for (int j = 0; j < pdk::FrameEntryCount(frame); ++j) {
      FCNoteEntry* entry = FCNoteEntry::_Create(frame, j, previous);
      if (previous != nullptr) previous->_SetNext(entry);
      Add(entry);
      previous = entry;
    }
  }
}

bool FCNoteEntryLayer::Save() {
  bool saved = true;
  for (int k = 0; k < _frameCount; ++k) {
    EXTGF2005a*& frame = _frames[static_cast<std::size_t>(k)];
    if (frame == nullptr) continue;
    const bool unnumbered = HasUnnumberedEntry(frame);
    // A frame the host refused holds no numbers to see: reloading it would
    // replace the layer's entries with the host's old ones. It stays as it
    // is, for the caller to save again.
    if (FX_SaveTGF(frame, kInterfaceVersion) == 0) {
      saved = false;
      continue;
    }
    if (unnumbered) frame = _SilentTGFUpdate(frame);
  }
  return saved;
}

EXTGF2005a* FCNoteEntryLayer::_SilentTGFUpdate(EXTGF2005a* frame) {
  EXTGF2005a* reloaded = FX_LoadTGF(frame->loadParameter, frame->staffSlot, frame->measure, frame->layer,
                                    kQuietLoad, kInterfaceVersion);
  if (reloaded == nullptr) return frame;
  // Every entry of the old frame must find its record again; a reload that
  // holds fewer records is given back, and the old frame stays.
  if (pdk::FrameEntryCount(reloaded) < pdk::FrameEntryCount(frame)) {
    FX_FreeTGF(reloaded, kInterfaceVersion);
    return frame;
  }
  for (int i = 0; i < GetCount(); ++i) {
    FCNoteEntry* entry = GetItemAt(i);
    if (entry == nullptr || entry->_GetFrame() != frame) continue;
    const int index = entry->_CalcTGFIndex();
    if (index >= 0) entry->_SetFrameRecord(reloaded, index);
  }
  FX_FreeTGF(frame, kInterfaceVersion);
  return reloaded;
}

bool FCNoteEntryLayer::_LoadRedir(short layer, short staffId, short startMeasure) {
  ReleaseAll();
  const int n = _endMeasure - _startMeasure + 1;
  if (n <= 0) return false;
  _frames.assign(static_cast<std::size_t>(n), nullptr);
  _frameCount = n;
  const short sourceSlot = SlotOfStaff(_staffId);
  const short destinationSlot = SlotOfStaff(staffId);
  for (int k = 0; k < n; ++k) {
    if (!LayerShown(_layer)) continue;
    EXTGF2005a* destination = FX_LoadTGF(0, destinationSlot, static_cast<short>(startMeasure + k), layer,
                                         kQuietLoad, kInterfaceVersion);
    if (destination == nullptr) {
      ReleaseAll();
      return false;
    }
    _frames[static_cast<std::size_t>(k)] = destination;
    EXTGF2005a* source = FX_LoadTGF(0, sourceSlot, static_cast<short>(_startMeasure + k), _layer, kQuietLoad,
                                    kInterfaceVersion);
    // Without its source the copy would be half made: it fails like a
    // missing destination, and everything loaded so far goes back.
    if (source == nullptr) {
      ReleaseAll();
      return false;
    }
    _CopyEntries(source, destination);
    FX_FreeTGF(source, kInterfaceVersion);
  }
  _endMeasure = static_cast<short>(startMeasure + (_endMeasure - _startMeasure));
  _startMeasure = startMeasure;
  _staffId = staffId;
  _layer = layer;
  _SetupEntries();
  return true;
}

FCNoteEntryLayer* FCNoteEntryLayer::CreateCloneEntries(short layer, short staffId, short startMeasure) {
  auto* clone = new FCNoteEntryLayer(_layer, _staffId, _startMeasure, _endMeasure);
  clone->_LoadRedir(layer, staffId, startMeasure);
  return clone;
}

bool FCNoteEntryLayer::CloneTuplets(FCNoteEntryLayer* source) {
  if (source == nullptr || GetCount() != source->GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i) {
    FCNoteEntry* from = source->GetItemAt(i);
    FCNoteEntry* to = GetItemAt(i);
    if (from == nullptr || to == nullptr || to->_GetEntryRecord() == nullptr) continue;
    EXENTRY* record = to->_GetEntryRecord();
    if ((from->_GetEntryRecord()->flags & quavix::entryflag::kTuplet) == 0) continue;
    // Definitions are kept by entry number: an entry the host has not
    // numbered yet has nothing to keep them by (save the layer first).
    const std::uint32_t number = to->GetEntryNumber();
    bool stored = false;
    EDTTuplet2005 definition;
    for (short k = 0; number != 0 && k >= 0 && from->_GetTupletDef(k, &definition); ++k) {
      unsigned char key[8] = {};
      framework::key::PutUnsigned32(key, number);
      framework::key::PutUnsigned16(key + 4, static_cast<std::uint16_t>(k));
      // A save replaces a definition the entry has; one it lacks is created.
      if (FX_SaveEData(quavix::tag::kTupletDetail, key, &definition, sizeof definition, kInterfaceVersion) !=
          0) {
        stored = true;
        continue;
      }
      framework::key::PutUnsigned16(key + 4, 0xFFFF);
      if (FX_CreateEData(quavix::tag::kTupletDetail, key, &definition, sizeof definition,
                         kInterfaceVersion) != 0)
        stored = true;
    }
    Set32BitFlag(quavix::FieldAt<QxULong>(record, offsetof(EXENTRY, flags)), quavix::entryflag::kTuplet,
                 stored);
  }
  return true;
}

int FCNoteEntryLayer::CalcFrameDuration(int measure) {
  EXTGF2005a* frame = _GetFrame(measure);
  // A measure the layer did not load (a hidden layer) has no frame to ask
  // about.
  return frame != nullptr ? FX_GetTGFDuration(frame, kInterfaceVersion) : 0;
}

int FCNoteEntryLayer::ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region) {
  int handled = 0;
  for (int i = 0; i < GetCount(); ++i) {
    FCNoteEntry* entry = GetItemAt(i);
    // By the layer's staff ID: an entry's own staff field holds the slot
    // its frame was loaded with.
    if (entry == nullptr || !region->IsMeasureIncluded(entry->GetMeasure()) ||
        !region->IsStaffIncluded(_staffId) ||
        !region->IsPosWithin(entry->GetMeasure(), entry->GetMeasurePos()))
      continue;
    if (!handler->Iterate(entry)) break;
    ++handled;
  }
  return handled;
}

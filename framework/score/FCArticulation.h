// Articulations: marks the host keeps as details of a note entry (tag edIM,
// keyed by entry number and incident), each naming an articulation
// definition. An entry that has any carries the articulation bit in its
// entry record's flags.
#pragma once

#include <cstdint>

#include "framework/collections/FCCollectionData.h"
#include "framework/records/DetailRecords.h"
#include "framework/records/RecordFamilies.h"
#include "interface/HostTypes.h"
#include "interface/ScoreElementRecords.h"

class FCArticulationDef;
class FCNoteEntry;

// One articulation of an entry.
class FCArticulation : public __FCEntryDetail {
 public:
  // The record is zeroed and is the data buffer from the start (size 0
  // until loaded).
  explicit FCArticulation(QxULong version);

  const char* ClassName() const override { return "FCArticulation"; }
  std::uint32_t Tag() override;
  std::int32_t DataSize() override { return static_cast<std::int32_t>(sizeof(EDTArticulation)); }
  void* Allocate() override;
  __FCBaseData* CreateObject(QxULong version) override { return new FCArticulation(version); }
  void CloneMemoryFrom(__FCBaseData* source) override;
  ~FCArticulation() override = default;
  // The entry's articulation bit, not the detail default.
  void _SetEntryFlag(FCNoteEntry* entry, bool set) override;

  // The definition this articulation names, loaded or not (a definition
  // the host lacks has data size 0); the caller owns it.
  FCArticulationDef* CreateArticulationDef();

  // The articulation definition's number.
  unsigned short GetID() const { return _record.definition; }
  void SetID(unsigned short definition) { _record.definition = definition; }

 private:
  EDTArticulation _record{};
};

// The articulations of one note entry, in incident order.
class FCArticulations : public __FCCollectionEntryDetail {
 public:
  explicit FCArticulations(FCNoteEntry* entry = nullptr) : __FCCollectionEntryDetail(entry) {}

  const char* ClassName() const override { return "FCArticulations"; }
  FCArticulation* CreateElement(QxULong version) override { return new FCArticulation(version); }

  FCArticulation* GetItemAt(int index) const {
    return dynamic_cast<FCArticulation*>(__FCCollection::GetItemAt(index));
  }
  // Whether an element names this definition number (compared as 16 bits).
  bool ContainsID(short id) const;
};

// An articulation definition (keyed by its number): the main symbol's font
// and where automatic positioning puts the mark.
class FCArticulationDef : public __FCNoInciOther {
 public:
  // Where automatic positioning puts an articulation, as GetAutoPosSide
  // reports it. The host's own side codes map onto these.
  enum AUTOPOS_SIDES {
    AUTOPOSSIDE_NONE = 0,      // not positioned automatically, or a side code without a meaning
    AUTOPOSSIDE_ABOVE = 1,     // above the entry
    AUTOPOSSIDE_NOTESIDE = 2,  // on the note-head side, away from the stem
    AUTOPOSSIDE_STEMSIDE = 3,  // on the stem side
    AUTOPOSSIDE_BELOW = 4,     // below the entry
    AUTOPOSSIDE_BYLAYER = 5,   // above for the upper layers, below for the lower
  };

  explicit FCArticulationDef(QxULong version);

  const char* ClassName() const override { return "FCArticulationDef"; }
  std::uint32_t Tag() override;
  std::int32_t DataSize() override { return static_cast<std::int32_t>(sizeof(EDTArticulationDef)); }
  void* Allocate() override;
  __FCBaseData* CreateObject(QxULong version) override { return new FCArticulationDef(version); }
  void CloneMemoryFrom(__FCBaseData* source) override;
  ~FCArticulationDef() override = default;

  // The main symbol's font name, empty when the symbol has no named font or
  // the host knows no name for its font. Always terminated inside the
  // buffer.
  void GetMainSymbolFont(char (*name)[quavix::kFontNameSize]);
  // Whether the main symbol's font name is exactly this one (byte-wise).
  bool IsMainSymbolFont(const char (*name)[quavix::kFontNameSize]);
  // One of AUTOPOS_SIDES.
  int GetAutoPosSide() const;

  unsigned char GetMainSymbolFontNumber() const { return _record.mainSymbolFont; }

 private:
  EDTArticulationDef _record{};
};

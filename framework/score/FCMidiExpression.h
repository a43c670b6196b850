// A MIDI expression (tag dtME, 10 bytes): a playback change that a cell (one
// staff in one measure) holds at a position in the measure. A cell detail:
// keyed by the cell's staff and measure and an incident.
#pragma once

#include <cstdint>

#include "framework/records/DetailRecords.h"
#include "interface/ScoreElementRecords.h"

class FCMidiExpression : public __FCCellDetail {
 public:
  // The record is zeroed until a load delivers one.
  explicit FCMidiExpression(QxULong version) : __FCCellDetail(version) {}

  const char* ClassName() const override { return "FCMidiExpression"; }
  std::uint32_t Tag() override;
  std::int32_t DataSize() override { return static_cast<std::int32_t>(sizeof(EDTMidiExpression)); }
  void* Allocate() override;
  __FCBaseData* CreateObject(QxULong version) override { return new FCMidiExpression(version); }
  void CloneMemoryFrom(__FCBaseData* source) override;
  ~FCMidiExpression() override = default;

  // The position in the measure (record offset 0).
  QxLong GetMeasurePos() const { return _record.position; }

 private:
  EDTMidiExpression _record{};
};

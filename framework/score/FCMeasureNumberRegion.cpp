/*
 * Reads and writes one measure-number region record and turns a measure into the text shown for
 * it. The record comes in two layouts, and IsCurrentLayout picks one from the running host's
 * version on every call. Allocate hands that layout's record to the loader, and each accessor
 * reads the same one, so the choice must hold steady between a load and later access. The end
 * measure is stored one past the last measure and the start number one below the shown number; the
 * getters undo both offsets. CalcMeasureNumber walks the regions in list order and formats the
 * first one that holds the measure.
 */
#include "framework/score/FCMeasureNumberRegion.h"

#include <cstdio>
#include <cstring>

#include "pdk/binding/HostModule.h"

namespace {

// Hosts at or above this version use the current layout; older hosts use the old one.
constexpr QxULong kFirstCurrentLayoutVersion = 0x0F000000;

// The length of a text within its field: up to its NUL or the field's end.
int FieldLength(const char* text, std::size_t field) {
  // The search stops at the field's size, so a field that fills its whole space without a NUL is
  // never read past its end.
  const void* end = std::memchr(text, '\0', field);
  return static_cast<int>(end != nullptr ? static_cast<const char*>(end) - text
                                         : static_cast<std::ptrdiff_t>(field));
}

}  // namespace

bool FCMeasureNumberRegion::IsCurrentLayout() { return RunningQuavixVersion >= kFirstCurrentLayoutVersion; }

std::int32_t FCMeasureNumberRegion::DataSize() {
  return IsCurrentLayout() ? sizeof(EDTMeasureNumberRegion) : sizeof(EDTMeasureNumberRegionOld);
}

void* FCMeasureNumberRegion::Allocate() {
  void* record = IsCurrentLayout() ? static_cast<void*>(&_record) : static_cast<void*>(&_oldRecord);
  _SetDataPtr(record);
  return record;
}

void FCMeasureNumberRegion::CloneMemoryFrom(__FCBaseData* source) { _CloneEmbeddedRecordFrom(source); }

// Each field through the layout in force.
#define QX_REGION_FIELD(field) (IsCurrentLayout() ? _record.field : _oldRecord.field)

void FCMeasureNumberRegion::SetStartMeasure(short measure) {
  if (IsCurrentLayout())
    _record.startMeasure = measure;
  else
    _oldRecord.startMeasure = measure;
}

void FCMeasureNumberRegion::SetEndMeasure(short measure) {
  // For example, end measure 8 is stored as 9, and GetEndMeasure gives back 8.
  const auto stored = static_cast<std::int16_t>(measure + 1);
  if (IsCurrentLayout())
    _record.endMeasure = stored;
  else
    _oldRecord.endMeasure = stored;
}

void FCMeasureNumberRegion::SetStartNumber(short number) {
  // For example, start number 1 is stored as 0, and GetStartNumber gives back 1.
  const auto stored = static_cast<std::int16_t>(number - 1);
  if (IsCurrentLayout())
    _record.startNumber = stored;
  else
    _oldRecord.startNumber = stored;
}

short FCMeasureNumberRegion::GetStartMeasure() const { return QX_REGION_FIELD(startMeasure); }
short FCMeasureNumberRegion::GetEndMeasure() const {
  return static_cast<short>(QX_REGION_FIELD(endMeasure) - 1);
}
short FCMeasureNumberRegion::GetStartNumber() const {
  return static_cast<short>(QX_REGION_FIELD(startNumber) + 1);
}
const char* FCMeasureNumberRegion::GetPrefix() const { return QX_REGION_FIELD(prefix); }
const char* FCMeasureNumberRegion::GetSuffix() const { return QX_REGION_FIELD(suffix); }

int FCMeasureNumberRegion::GetPrefixLength() const {
  return IsCurrentLayout() ? FieldLength(_record.prefix, sizeof _record.prefix)
                           : FieldLength(_oldRecord.prefix, sizeof _oldRecord.prefix);
}

int FCMeasureNumberRegion::GetSuffixLength() const {
  return IsCurrentLayout() ? FieldLength(_record.suffix, sizeof _record.suffix)
                           : FieldLength(_oldRecord.suffix, sizeof _oldRecord.suffix);
}

#undef QX_REGION_FIELD

// Both ends are inclusive: a region for measures 3 to 8 holds measure 3 and measure 8.
bool FCMeasureNumberRegion::ContainsMeasure(short measure) const {
  return GetStartMeasure() <= measure && measure <= GetEndMeasure();
}

// Returns the index of the region used, or -1 with the buffer left untouched. The buffer must hold
// the prefix, the number and the suffix. For example, start number 10 and measure 5 give 10 + 5 -
// 1 = 14.
int FCMeasureNumberRegions::CalcMeasureNumber(int measure, char* buffer) {
  for (int i = 0; i < GetCount(); ++i) {
    auto* region = static_cast<FCMeasureNumberRegion*>(GetItemAt(i));
    // Null items and regions that do not hold the measure are passed over, so the first match in
    // list order wins.
    if (region == nullptr || !region->ContainsMeasure(static_cast<short>(measure))) continue;
    // Prefix and suffix are read within their fields only: a record need not
    // end them in NUL.
    std::sprintf(buffer, "%.*s%d%.*s", region->GetPrefixLength(), region->GetPrefix(),
                 region->GetStartNumber() + measure - 1, region->GetSuffixLength(), region->GetSuffix());
    return i;
  }
  return -1;
}

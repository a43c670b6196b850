/*
 * Implements staff list elements, expression assignments, their per-cell collection and text
 * expression definitions. The fixed-size records hold their record as a member and make it the
 * data buffer, while a text expression definition asks the host for its size under the key and
 * keeps a heap block. LoadAllInCell loads a measure's expression incidents one by one, and
 * IsVisibleOnStaff filters them, loading the staff list of the mode's kind when the expression's
 * own staff does not match. Text is reached in steps: expression, then definition, then text
 * block, then raw text.
 */
#include "framework/score/FCExpression.h"

#include <cstring>
#include <memory>

#include "framework/records/RecordKeyFields.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCTextBlock.h"
#include "framework/text/FCRawText.h"
#include "framework/text/FCString.h"
#include "interface/RecordTags.h"
#include "pdk/binding/HostFunctions.h"

namespace {

// A number at offset 0 of a record counts only when the load delivered all
// of its bytes.
constexpr std::int32_t kLeadingFieldSize = 2;

}  // namespace

// --- FCStaffListElement -----------------------------------------------------

std::uint32_t FCStaffListElement::Tag() {
  // TagForMode supplies the custom tag; while it is 0 the element reads the first list kind.
  return GetCustomTag() != 0 ? GetCustomTag() : quavix::tag::kStaffList1;
}

void* FCStaffListElement::Allocate() {
  _SetDataPtr(&_record);
  return &_record;
}

void FCStaffListElement::CloneMemoryFrom(__FCBaseData* source) { _CloneEmbeddedRecordFrom(source); }

std::uint32_t FCStaffListElement::TagForMode(STAFFLIST_MODES mode) {
  switch (mode) {
    case STAFFLISTMODE_1:
      return quavix::tag::kStaffList1;
    case STAFFLISTMODE_2:
      return quavix::tag::kStaffList2;
    case STAFFLISTMODE_3:
      return quavix::tag::kStaffList3;
    case STAFFLISTMODE_4:
      return quavix::tag::kStaffList4;
    case STAFFLISTMODE_0:
      break;
  }
  // Because 0 falls back to the default tag, an out-of-range mode reads the lists of mode 1.
  return 0;  // mode 0 consults no list; other values get the default tag
}

// --- FCExpression ------------------------------------------------------------

std::uint32_t FCExpression::Tag() { return quavix::tag::kExpression; }

void* FCExpression::Allocate() {
  _SetDataPtr(&_record);
  return &_record;
}

void FCExpression::CloneMemoryFrom(__FCBaseData* source) { _CloneEmbeddedRecordFrom(source); }

short FCExpression::GetIncident() const {
  // Key bytes 2-3 are reinterpreted as signed, so a stored 0xFFFF reads as incident -1.
  return static_cast<short>(framework::key::GetUnsigned16(_GetKey() + 2));
}

QxLong FCExpression::GetMeasurePos() const {
  // Unsigned, so that the extreme halves wrap as 32-bit arithmetic does
  // instead of overflowing a signed sum.
  const auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(_record.positionHigh));
  const auto low = static_cast<std::uint32_t>(static_cast<std::int32_t>(_record.positionLow));
  // For example, high 1 and low -1 give 65536 + 0xFFFFFFFF, which wraps to 65535.
  return static_cast<QxLong>(static_cast<std::int32_t>(high * 65536u + low));
}

FCTextExpressionDef* FCExpression::CreateTextExpressionDef() {
  if (!IsTextExpression()) return nullptr;
  auto* definition = new FCTextExpressionDef(quavix::kInterfaceVersion);
  definition->Load(_record.textExpressionDef);  // the caller tests whether it loaded
  return definition;
}

bool FCExpression::IsVisibleOnStaff(short staff, FCStaffListElement::STAFFLIST_MODES mode) {
  // The expression's own staff matches even when it has no staff list or mode is 0.
  if (staff == _record.staff) return true;
  // A staff list number of 0 means the expression names no list.
  if (_record.staffList == 0 || mode == FCStaffListElement::STAFFLISTMODE_0) return false;
  FCStaffListElements list;
  list.SetElementCustomTag(FCStaffListElement::TagForMode(mode));
  // A list that yields no elements leaves the loop empty, so the answer is false.
  list.LoadAllForItem(_record.staffList, quavix::kInterfaceVersion);
  for (int i = 0; i < list.GetCount(); ++i) {
    const FCStaffListElement* element = list.GetItemAt(i);
    if (element != nullptr && element->GetStaff() == staff) return true;
  }
  return false;
}

// --- FCExpressions -----------------------------------------------------------

void FCExpressions::LoadAllInCell(FCCell* cell, FCStaffListElement::STAFFLIST_MODES mode, QxULong version) {
  // The collection is cleared before the null check, so a missing cell still leaves it empty.
  _ClearForLoad();
  if (cell == nullptr) return;
  // One prototype is reloaded for every incident, and only the visible ones are cloned into the
  // collection; the prototype itself is freed on return.
  const std::unique_ptr<FCExpression> prototype(CreateElement(version));
  if (prototype == nullptr) return;
  prototype->SetCustomTag(GetElementCustomTag());
  // The cell's numbers are read as 16 bits, as the keys hold them.
  const auto measure = static_cast<unsigned short>(cell->GetMeasure());
  const auto staff = static_cast<short>(cell->GetStaff());
  // For example, when incidents 0 to 2 exist, the load of incident 3 fails and ends the loop with
  // three candidates.
  for (int incident = 0; incident <= 0xFFFF; ++incident) {
    if (!prototype->Load(measure, static_cast<short>(incident))) break;
    if (prototype->IsVisibleOnStaff(staff, mode)) Add(prototype->CreateClone());
  }
}

// --- FCTextExpressionDef -----------------------------------------------------

FCTextExpressionDef::~FCTextExpressionDef() { Deallocate(); }

std::uint32_t FCTextExpressionDef::Tag() { return quavix::tag::kTextExpressionDef; }

std::int32_t FCTextExpressionDef::DataSize() {
  QxLong size = 0;
  // Passing no buffer asks the host only for the size; a failed query or a size that is not
  // positive counts as 0.
  if (FX_LoadEData(Tag(), _GetKey(), nullptr, &size, quavix::kInterfaceVersion) == 0) return 0;
  return size > 0 ? static_cast<std::int32_t>(size) : 0;
}

void* FCTextExpressionDef::Allocate() {
  // Releasing the earlier block first keeps a reload from holding two blocks.
  if (_GetDataPtr() != nullptr) Deallocate();
  void* block = _NewBlock(DataSize());
  _SetDataPtr(block);
  return block;
}

void FCTextExpressionDef::Deallocate() {
  _DeleteBlock(_GetDataPtr());
  _SetDataPtr(nullptr);
  // Resetting the loaded size makes GetTextBlockNumber and the saves treat the object as unloaded.
  _SetLoadedSize(0);
}

bool FCTextExpressionDef::Save() {
  const std::int32_t size = GetLoadedSize();
  // Without loaded bytes nothing is sent to the host.
  if (size <= 0 || _GetDataPtr() == nullptr) return false;
  const std::uint32_t tag = Tag();
  return FX_SaveEData(tag, _GetKey(), _GetDataPtr(), size, GetVersion()) != 0;
}

bool FCTextExpressionDef::SaveNew() {
  const std::int32_t size = GetLoadedSize();
  if (size <= 0 || _GetDataPtr() == nullptr) return false;
  // 0xFFFF asks the host to choose the item number, and the host writes its choice back into the
  // key.
  _SetItemNo(0xFFFF);
  const std::uint32_t tag = Tag();
  return FX_CreateEData(tag, _GetKey(), _GetDataPtr(), size, GetVersion()) != 0;
}

unsigned short FCTextExpressionDef::GetTextBlockNumber() const {
  const void* data = _GetDataPtr();
  if (data == nullptr || GetLoadedSize() < kLeadingFieldSize) return 0;
  EDTTextExpressionDef record{};
  // Only the two leading bytes are copied, since the host's block may be shorter than the record
  // type; the rest of the record stays zero.
  std::memcpy(&record, data, kLeadingFieldSize);
  return record.textBlock;
}

FCString* FCTextExpressionDef::CreateTextString() {
  FCTextBlock block(quavix::kInterfaceVersion);
  FCRawText rawText(quavix::kInterfaceVersion);
  // The tag must be set before the load so that raw text of the expression kind is read.
  rawText.SetCustomTag(quavix::tag::kExpressionText);
  // A definition or block without its number names no text: a fresh block's
  // zeroes would otherwise name raw text 0.
  if (GetLoadedSize() >= kLeadingFieldSize && block.Load(GetTextBlockNumber()) &&
      block.GetLoadedSize() >= kLeadingFieldSize) {
    rawText.Load(block.GetRawTextNumber());
  }
  // When any step failed, the raw text stays unloaded and the string comes back empty.
  return rawText.CreateString();
}

// Expressions: the assignment records a measure keeps of its expressions
// (tag SODY, keyed by measure and incident), the text expression definitions
// they point to (tag SODT, of a size only the host knows), and the staff
// lists (four kinds, keyed by list number and incident) that make an
// expression visible on further staves.
#pragma once

#include <cstdint>

#include "framework/collections/FCCollectionData.h"
#include "framework/records/RecordFamilies.h"
#include "interface/ScoreElementRecords.h"

class FCCell;
class FCString;
class FCTextExpressionDef;

// One staff of a staff list (tags otDC, otdc, otIO, otio: the custom tag
// chooses the list kind, otDC when none is set).
class FCStaffListElement : public __FCInciOther {
 public:
  // Which kind of staff list an expression's visibility consults. Mode 0
  // consults none; any value other than 1 to 4 consults the kind of mode 1.
  enum STAFFLIST_MODES : int {
    STAFFLISTMODE_0 = 0,
    STAFFLISTMODE_1 = 1,
    STAFFLISTMODE_2 = 2,
    STAFFLISTMODE_3 = 3,
    STAFFLISTMODE_4 = 4
  };

  explicit FCStaffListElement(QxULong version) : __FCInciOther(version) {}

  const char* ClassName() const override { return "FCStaffListElement"; }
  std::uint32_t Tag() override;
  std::int32_t DataSize() override { return static_cast<std::int32_t>(sizeof(EDTStaffListElement)); }
  void* Allocate() override;
  __FCBaseData* CreateObject(QxULong version) override { return new FCStaffListElement(version); }
  void CloneMemoryFrom(__FCBaseData* source) override;
  ~FCStaffListElement() override = default;

  // The element tag of a mode, to be set as a custom tag: 0 (the default
  // tag) for mode 0 and for any value other than 1 to 4.
  static std::uint32_t TagForMode(STAFFLIST_MODES mode);

  // The list this element belongs to and its place in it.
  unsigned short GetStaffList() const { return _ItemNo(); }
  short GetStaff() const { return _record.staff; }

 private:
  EDTStaffListElement _record{};
};

// The staves of one staff list, in list order.
class FCStaffListElements : public __FCCollectionInciOther {
 public:
  const char* ClassName() const override { return "FCStaffListElements"; }
  FCStaffListElement* CreateElement(QxULong version) override { return new FCStaffListElement(version); }
  ~FCStaffListElements() override = default;

  FCStaffListElement* GetItemAt(int index) const {
    return static_cast<FCStaffListElement*>(__FCCollection::GetItemAt(index));
  }
};

// One expression assignment: an expression placed in a measure, on a staff
// and possibly on the staves of a staff list.
class FCExpression : public __FCInciOther {
 public:
  explicit FCExpression(QxULong version) : __FCInciOther(version) {}

  const char* ClassName() const override { return "FCExpression"; }
  std::uint32_t Tag() override;
  std::int32_t DataSize() override { return static_cast<std::int32_t>(sizeof(EDTExpression)); }
  void* Allocate() override;
  __FCBaseData* CreateObject(QxULong version) override { return new FCExpression(version); }
  void CloneMemoryFrom(__FCBaseData* source) override;
  ~FCExpression() override = default;

  // A new definition loaded with the expression's definition number, owned
  // by the caller and possibly unloaded (test its loaded size); null for an
  // expression that is not a text expression.
  FCTextExpressionDef* CreateTextExpressionDef();
  // On its own staff always; on another when mode is not 0 and the
  // expression's staff list of the mode's kind names that staff.
  bool IsVisibleOnStaff(short staff, FCStaffListElement::STAFFLIST_MODES mode);

  // The position in the measure: high half * 65536 + the sign-extended low
  // half, wrapping in 32 bits.
  QxLong GetMeasurePos() const;
  // The key: the measure and the expression's incident within it.
  unsigned short GetMeasure() const { return _ItemNo(); }
  short GetIncident() const;
  short GetStaff() const { return _record.staff; }
  unsigned short GetStaffList() const { return _record.staffList; }
  unsigned short GetTextExpressionDefNumber() const { return _record.textExpressionDef; }
  bool IsTextExpression() const { return (_record.flags & quavix::expressionflag::kNotText) == 0; }

 private:
  EDTExpression _record{};
};

// The expressions of a cell's measure that are visible on the cell's staff.
class FCExpressions : public __FCCollectionInciOther {
 public:
  const char* ClassName() const override { return "FCExpressions"; }
  FCExpression* CreateElement(QxULong version) override { return new FCExpression(version); }
  ~FCExpressions() override = default;
  // Incidents 0, 1, 2, ... of the cell's measure up to the first the host
  // lacks, keeping, in incident order, those visible on the cell's staff.
  // Without a cell the collection is left empty.
  virtual void LoadAllInCell(FCCell* cell, FCStaffListElement::STAFFLIST_MODES mode, QxULong version);

  FCExpression* GetItemAt(int index) const {
    return static_cast<FCExpression*>(__FCCollection::GetItemAt(index));
  }
};

// A text expression definition: a record whose size only the host knows,
// held in a heap block per load. Its first field names the text block that
// holds the expression's text.
class FCTextExpressionDef : public __FCNoInciOther {
 public:
  explicit FCTextExpressionDef(QxULong version) : __FCNoInciOther(version) {}
  FCTextExpressionDef(const FCTextExpressionDef&) = delete;
  FCTextExpressionDef& operator=(const FCTextExpressionDef&) = delete;

  const char* ClassName() const override { return "FCTextExpressionDef"; }
  std::uint32_t Tag() override;
  // The size the host reports for the record under the key; 0 when none.
  std::int32_t DataSize() override;
  // A new block of DataSize() bytes, made the data buffer; a block held
  // before is released first.
  void* Allocate() override;
  // Releases the block and forgets it, so that it is freed exactly once.
  void Deallocate() override;
  bool IsDynamicSize() override { return true; }
  __FCBaseData* CreateObject(QxULong version) override { return new FCTextExpressionDef(version); }
  ~FCTextExpressionDef() override;
  // Saves send the bytes the block holds, never the host's size for the key,
  // which may name a longer record (SaveAs) or none (SaveNew).
  bool Save() override;
  bool SaveNew() override;

  // A new string with the expression's text (the text block's raw text of
  // kind txxp), empty when there is none; the caller owns it.
  FCString* CreateTextString();

  // The text block number, 0 while fewer than its two bytes are loaded.
  unsigned short GetTextBlockNumber() const;
};

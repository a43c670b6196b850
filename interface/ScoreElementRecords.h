// Layouts of the score-element records the module reads and the host keeps:
// expression assignments and their text definitions, staff lists, MIDI
// expressions, articulations and articulation definitions. Packed and
// little-endian; "reserved" bytes belong to the host and travel with the
// record unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/HostRecords.h"

// Expression assignment (tag SODY, keyed by measure and incident): one
// expression placed in a measure, on a staff and possibly a staff list.
struct QX_PACKED EDTExpression {
  std::uint16_t textExpressionDef;  // the definition's number
  std::int16_t positionLow;         // position in the measure = high * 65536 + low (sign-extended)
  std::uint8_t reserved4[4];
  std::int16_t staff;     // the staff it is assigned to
  std::uint16_t flags;    // expressionflag bits
  std::uint8_t reserved12[2];
  std::uint16_t staffList;  // 0: none
  std::int16_t positionHigh;
  std::uint8_t reserved18[6];
};
static_assert(sizeof(EDTExpression) == 24 && offsetof(EDTExpression, staff) == 8 &&
              offsetof(EDTExpression, flags) == 10 && offsetof(EDTExpression, staffList) == 14 &&
              offsetof(EDTExpression, positionHigh) == 16);

namespace quavix::expressionflag {
// The expression has no text expression definition.
inline constexpr std::uint16_t kNotText = 0x2000;
}  // namespace quavix::expressionflag

// Text expression definition (tag SODT, keyed by definition number). Its
// size is the host's: only the text block field is shared; the host keeps
// the category of its expressions after it.
struct QX_PACKED EDTTextExpressionDef {
  std::uint16_t textBlock;  // the text block (SOTX) holding the text, under raw-text tag txxp
  std::uint16_t category;   // the host's: textexpressioncategory values
  std::uint8_t reserved4[12];
};
static_assert(sizeof(EDTTextExpressionDef) == 16);

namespace quavix::textexpressioncategory {
inline constexpr std::uint16_t kWords = 0;
inline constexpr std::uint16_t kDynamics = 1;
}  // namespace quavix::textexpressioncategory

// Staff list element (tags otDC, otdc, otIO, otio, keyed by list number and
// incident): one staff of the list.
struct QX_PACKED EDTStaffListElement {
  std::int16_t staff;
};
static_assert(sizeof(EDTStaffListElement) == 2);

// MIDI expression (tag dtME, a cell detail): a playback change at a position
// in the measure. The kind and value are the host's.
struct QX_PACKED EDTMidiExpression {
  std::int32_t position;
  std::uint16_t kind;  // midiexpressionkind values
  std::int32_t value;  // in hundredths: beats a minute, or percent of the forte velocity
};
static_assert(sizeof(EDTMidiExpression) == 10 && offsetof(EDTMidiExpression, kind) == 4);

namespace quavix::midiexpressionkind {
inline constexpr std::uint16_t kTempo = 1;
inline constexpr std::uint16_t kDynamics = 2;
}  // namespace quavix::midiexpressionkind

// Articulation (tag edIM, an entry detail): one articulation of an entry.
struct QX_PACKED EDTArticulation {
  std::uint16_t definition;  // the articulation definition's number
  std::uint8_t reserved2[8];
};
static_assert(sizeof(EDTArticulation) == 10);

// Articulation definition (tag 4F 04 49 58, keyed by definition number).
struct QX_PACKED EDTArticulationDef {
  std::uint16_t mainSymbol;   // the host's: the main symbol's character
  std::uint8_t mainSymbolFont;  // font number of the main symbol
  std::uint8_t reserved3[7];
  std::uint16_t autoPosition;  // articulationflag::kAutoPosition and the side code
  std::uint8_t reserved12[10];
  std::uint16_t flags;  // articulationflag::kNoNamedFont
  std::uint8_t reserved24[24];
};
static_assert(sizeof(EDTArticulationDef) == 48 && offsetof(EDTArticulationDef, mainSymbolFont) == 2 &&
              offsetof(EDTArticulationDef, autoPosition) == 10 && offsetof(EDTArticulationDef, flags) == 22);

namespace quavix::articulationflag {
// autoPosition
inline constexpr std::uint16_t kAutoPosition = 0x0008;
inline constexpr std::uint16_t kSideCodeMask = 0x0007;
// flags
inline constexpr std::uint16_t kNoNamedFont = 0x0002;
}  // namespace quavix::articulationflag

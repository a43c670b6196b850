// The kinds of data record the module and the host both name: four
// characters, the first the most significant byte.
#pragma once

#include <cstdint>

#include "interface/HostTypes.h"

namespace quavix::tag {

inline constexpr std::uint32_t kMeasure = MakeTag('S', 'O', 'M', 'S');
inline constexpr std::uint32_t kMeasureNumberRegion = MakeTag('S', 'O', 'M', 'N');
inline constexpr std::uint32_t kStaff = MakeTag('S', 'O', 'I', 'S');
inline constexpr std::uint32_t kStaffSpec = MakeTag('S', 'O', 'S', 'S');
inline constexpr std::uint32_t kCurrentStaffSpec = MakeTag('S', 'O', 'S', 'C');
inline constexpr std::uint32_t kPage = MakeTag('S', 'O', 'P', 'G');
inline constexpr std::uint32_t kTextBlock = MakeTag('S', 'O', 'T', 'X');
inline constexpr std::uint32_t kRawText = MakeTag('t', 'x', 'b', 'l');
inline constexpr std::uint32_t kClefDef = MakeTag('g', 'b', 'c', 'f');
inline constexpr std::uint32_t kGfhold = MakeTag('S', 'D', 'G', 'F');
inline constexpr std::uint32_t kShapeExpression = MakeTag('o', 't', 'D', 'O');
inline constexpr std::uint32_t kStaffStyle = MakeTag('S', 'O', 'S', 'D');
inline constexpr std::uint32_t kStaffStyleAssignment = MakeTag('o', 't', 'S', 'D');

// Expressions: assignments per measure, their text definitions, the raw
// texts those definitions' text blocks name, and the four kinds of staff
// list an assignment may point to.
inline constexpr std::uint32_t kExpression = MakeTag('S', 'O', 'D', 'Y');
inline constexpr std::uint32_t kTextExpressionDef = MakeTag('S', 'O', 'D', 'T');
inline constexpr std::uint32_t kExpressionText = MakeTag('t', 'x', 'x', 'p');
inline constexpr std::uint32_t kStaffList1 = MakeTag('o', 't', 'D', 'C');
inline constexpr std::uint32_t kStaffList2 = MakeTag('o', 't', 'd', 'c');
inline constexpr std::uint32_t kStaffList3 = MakeTag('o', 't', 'I', 'O');
inline constexpr std::uint32_t kStaffList4 = MakeTag('o', 't', 'i', 'o');
// Cell details: MIDI expressions of one staff in one measure.
inline constexpr std::uint32_t kMidiExpression = MakeTag('d', 't', 'M', 'E');
// Entry details: articulations, and tuplet definitions kept by entry number.
inline constexpr std::uint32_t kArticulation = MakeTag('e', 'd', 'I', 'M');
inline constexpr std::uint32_t kTupletDetail = 0x45035450u;
// Articulation definitions: the bytes 4F 04 49 58, not four characters.
inline constexpr std::uint32_t kArticulationDef = 0x4F044958u;

}  // namespace quavix::tag

// The preference records of an imported score (host/document/
// DocumentPreferences.h): the page format from the score's <defaults> where
// it has them, the defaults everywhere else.
//
// MusicXML gives lengths in tenths of a staff space, and <scaling> says how
// many millimetres so many tenths are; without it, 40 tenths (the height of
// a staff) are 7 mm. A length of t tenths becomes
// t * millimeters / tenths * 100 host units (hundredths of a millimetre),
// rounded to the nearest:
//
//   <scaling>                             staff height: 40 tenths
//   <page-layout> <page-height>, <page-width>
//                                         page height, page width
//     <page-margins type="both"> (or no type)
//                                         margins, and the left-hand margins
//     <page-margins type="odd">           margins
//     <page-margins type="even">          left-hand margins, and left-hand
//                                         margins own = 1
//   <system-layout> <system-margins>      system left and right margins
//     <system-distance>, <top-system-distance>
//   <staff-layout> <staff-distance>       staff distance (the first
//                                         <staff-layout> that gives one)
//
// A value that is not a number, a page size or scaling that is not
// positive, keeps the default.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/document/DocumentPreferences.h"

namespace host::musicxml {

// The page format of a score's root element.
PageFormat PageFormatOf(const pugi::xml_node& score);
// Stores every preference record, the page format ones from the score.
void StoreScorePreferences(const pugi::xml_node& score, RecordStore& store);

// The tags of the preference records the host keeps, each once. MusicXML
// holds none of their changes as this host writes it.
const std::vector<std::uint32_t>& PreferenceTags();

// A preference record's words as the dump shows them: the page format
// values by name (a two-word value as one), every other word as "word N".
// Empty for any other record.
std::vector<std::pair<std::string, long>> PreferenceWords(std::uint32_t tag, const std::string& body);

// The same, each made into a dump field by make(name, value).
template <typename MakeField>
auto PreferenceFields(std::uint32_t tag, const std::string& body, MakeField make) {
  std::vector<decltype(make(std::string(), 0L))> fields;
  for (auto& [name, value] : PreferenceWords(tag, body)) fields.push_back(make(std::move(name), value));
  return fields;
}

}  // namespace host::musicxml

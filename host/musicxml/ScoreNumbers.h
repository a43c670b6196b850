// Numbers as a score writes them in an element's text: the whole text,
// spaces around it aside, is the number, so that "1.5" is no whole number and
// "-1x" no number at all.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace host::musicxml {

// The text with the spaces XML allows around it taken off.
std::string_view Trimmed(std::string_view text);

enum class NumberText {
  kNone,       // no element, or no text in it
  kNumber,     // a number, in `value`
  kMalformed,  // text that is not one
};

// A whole number, optionally signed; one past the range of long long is held
// at its nearest end.
NumberText WholeNumberIn(const pugi::xml_node& element, long long& value);
// A decimal: digits with an optional sign, point and exponent (no "inf" or
// "nan"); one too large for a double is infinite.
NumberText DecimalIn(const pugi::xml_node& element, double& value);

// The element's text as a message shows it: quoted, cut to a few dozen
// characters.
std::string QuotedText(const pugi::xml_node& element);

}  // namespace host::musicxml

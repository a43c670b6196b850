#include "host/musicxml/ScoreNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace host::musicxml {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Most numbers in a score are a few digits (durations, octaves, staves):
// read here, not by the C library, when the digits (after a sign) are
// few enough that the result is the library's exactly. False otherwise.
bool ShortWhole(std::string_view text, long long& value) {
  constexpr std::size_t kMostDigits = 15;  // below 2^53: exact as a double too
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.size() > kMostDigits) return false;
  long long number = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
  }
  value = negative ? -number : number;
  return true;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

NumberText WholeNumberIn(const pugi::xml_node& element, long long& value) {
  const std::string_view text = Trimmed(element.child_value());
  if (text.empty()) return NumberText::kNone;
  std::size_t at = text.front() == '+' || text.front() == '-' ? 1 : 0;
  if (at == text.size()) return NumberText::kMalformed;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return NumberText::kMalformed;
  }
  if (ShortWhole(text, value)) return NumberText::kNumber;
  const std::string digits(text);
  value = std::strtoll(digits.c_str(), nullptr, 10);  // held at LLONG_MIN or LLONG_MAX past them
  return NumberText::kNumber;
}

NumberText DecimalIn(const pugi::xml_node& element, double& value) {
  const std::string_view text = Trimmed(element.child_value());
  if (text.empty()) return NumberText::kNone;
  bool digits = false;
  for (const char c : text) {
    if (IsDigit(c)) {
      digits = true;
    } else if (std::string_view("+-.eE").find(c) == std::string_view::npos) {
      return NumberText::kMalformed;
    }
  }
  if (!digits) return NumberText::kMalformed;
  if (long long whole = 0; ShortWhole(text, whole)) {
    // Negated as a double, so that "-0" is -0.0 as the library reads it.
    value = text.front() == '-' ? -static_cast<double>(-whole) : static_cast<double>(whole);
    return NumberText::kNumber;
  }
  const std::string number(text);
  char* end = nullptr;
  value = std::strtod(number.c_str(), &end);  // infinite when too large
  return end == number.c_str() + number.size() ? NumberText::kNumber : NumberText::kMalformed;
}

std::string QuotedText(const pugi::xml_node& element) {
  constexpr std::size_t kShown = 40;
  const std::string_view text = Trimmed(element.child_value());
  std::size_t shown = std::min(text.size(), kShown);
  // Not in the middle of a character.
  while (shown < text.size() && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
    --shown;
  // Appended piece by piece: the 32-bit compiler's overlap check misreads
  // a literal joined to a string.
  std::string quoted = "\"";
  quoted += text.substr(0, shown);
  quoted += shown < text.size() ? "...\"" : "\"";
  return quoted;
}

}  // namespace host::musicxml

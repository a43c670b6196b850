/*
 * Reads numbers from text strictly: each parser accepts its digit forms only across the whole
 * text, with no sign, space or prefix other than hexadecimal's 0x. On any other input it returns
 * an empty optional instead of a clamped or partial value. Whole and hexadecimal numbers pass a
 * character check and then std::from_chars, which reports overflow. Decimals are checked for shape
 * by hand, then converted by strtod and checked against the range.
 */
#include "host/support/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace host::support {

namespace {

bool AllDigits(std::string_view text, int base) {
  // Empty text and any sign or space fail here, before from_chars could read a prefix of the text.
  if (text.empty()) return false;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool hex = base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    if (!digit && !hex) return false;
  }
  return true;
}

// The whole text as an unsigned number in the base; none when it holds
// anything else or does not fit.
std::optional<std::uint64_t> ParseDigits(std::string_view text, int base) {
  if (!AllDigits(text, base)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Too many digits for 64 bits, such as "18446744073709551616", gives result_out_of_range and so
  // no value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max) {
  const std::optional<std::uint64_t> value = ParseDigits(text, 10);
  // Example: "9223372036854775808" parses as unsigned but exceeds INT64_MAX, so it is refused
  // before the signed cast.
  if (!value || *value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const auto number = static_cast<std::int64_t>(*value);
  if (number < min || number > max) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) { return ParseDigits(text, 10); }

std::optional<std::uint32_t> ParseHex32(std::string_view text) {
  // The prefix is dropped only when a digit could follow; "0x" alone stays whole and fails on the
  // 'x'. "100000000" parses but exceeds UINT32_MAX.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  const std::optional<std::uint64_t> value = ParseDigits(text, 16);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<double> ParseDecimal(std::string_view text, double min, double max) {
  // Digits with at most one point, and an exponent: no sign, no "inf" or
  // "nan", no hexadecimal.
  std::size_t at = 0, digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  }
  // ".5" and "5." pass with one digit; "." has none.
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // "1e" and "1e+" end without exponent digits.
    if (at == text.size()) return std::nullopt;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  if (at != text.size()) return std::nullopt;
  // strtod in the "C" locale reads exactly that form.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // Overflow such as "1e999" yields infinity and is refused as not finite.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value < min || value > max)
    return std::nullopt;
  return value;
}

}  // namespace host::support

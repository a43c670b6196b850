// Numbers as a user writes them on a command line: read whole or refused,
// never cut to fit a type or read as far as they happen to make sense.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host::support {

// Decimal digits only (no sign, no space, no other base), from min to max.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max);
// The same for the full range of a 64-bit unsigned number.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);
// Hexadecimal digits, with or without 0x, whose value fits 32 bits.
std::optional<std::uint32_t> ParseHex32(std::string_view text);
// A finite decimal number (digits, one point, an exponent), from min to max.
std::optional<double> ParseDecimal(std::string_view text, double min, double max);

}  // namespace host::support

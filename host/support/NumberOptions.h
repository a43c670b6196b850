// Command-line options that take a number, read as Numbers.h reads them:
// a value that is not a number of the option's kind, or lies outside its
// range, is a usage error that names the option, the range and the text
// (CLI::ValidationError, exit 2), never a number cut to fit or read in
// another base. For the commands built with CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/support/Numbers.h"

namespace host::support {

namespace detail {

inline std::string Shortest(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

template <typename Parse>
CLI::Option* AddParsedOption(CLI::App& app, const std::string& name, const std::string& description,
                             const std::string& expected, Parse parse) {
  return app
      .add_option_function<std::string>(
          name,
          [name, expected, parse](const std::string& text) {
            if (!parse(text)) throw CLI::ValidationError(name, "expected " + expected + ", got " + text);
          },
          description)
      ->type_name("NUMBER");
}

}  // namespace detail

// A whole number from min to max, in decimal digits.
template <typename T>
CLI::Option* AddWholeNumberOption(CLI::App& app, const std::string& name, T& value, T min, T max,
                                  const std::string& description) {
  const std::string expected = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  return detail::AddParsedOption(
      app, name, description, expected, [&value, min, max](const std::string& text) {
        const auto number =
            ParseWholeNumber(text, static_cast<std::int64_t>(min), static_cast<std::int64_t>(max));
        if (number) value = static_cast<T>(*number);
        return number.has_value();
      });
}

// Any whole number a 64-bit unsigned value holds; `value` is a
// std::uint64_t or a std::optional of one.
template <typename Target>
CLI::Option* AddUnsignedOption(CLI::App& app, const std::string& name, Target& value,
                               const std::string& description) {
  return detail::AddParsedOption(app, name, description, "a whole number from 0 to 18446744073709551615",
                                 [&value](const std::string& text) {
                                   const auto number = ParseUnsigned(text);
                                   if (number) value = *number;
                                   return number.has_value();
                                 });
}

// A 32-bit value in hexadecimal digits, with or without 0x.
inline CLI::Option* AddHex32Option(CLI::App& app, const std::string& name, std::uint32_t& value,
                                   const std::string& description) {
  return detail::AddParsedOption(app, name, description,
                                 "a hexadecimal number of at most 32 bits (0 to FFFFFFFF)",
                                 [&value](const std::string& text) {
                                   const auto number = ParseHex32(text);
                                   if (number) value = *number;
                                   return number.has_value();
                                 })
      ->type_name("HEX");
}

// A decimal number from min to max, such as 2.5 or 1e3.
inline CLI::Option* AddDecimalOption(CLI::App& app, const std::string& name, double& value, double min,
                                     double max, const std::string& description) {
  return detail::AddParsedOption(app, name, description,
                                 "a number from " + detail::Shortest(min) + " to " + detail::Shortest(max),
                                 [&value, min, max](const std::string& text) {
                                   const auto number = ParseDecimal(text, min, max);
                                   if (number) value = *number;
                                   return number.has_value();
                                 });
}

}  // namespace host::support

// Numbers from the command line: read whole, in range, or refused.
#include "host/support/Numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using host::support::ParseDecimal;
using host::support::ParseHex32;
using host::support::ParseUnsigned;
using host::support::ParseWholeNumber;

// Only plain decimal digits within the bounds are taken, so a sign, space, base prefix, exponent
// or empty text gives nullopt, and leading zeros are still read as decimal.
TEST(NumbersTest, WholeNumbersAreDecimalDigitsInRange) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;  // from 0 to 2147483647
  };
  const Case cases[] = {
      {"0", 0},
      {"2147483647", 2147483647},
      {"00", 0},
      {"010", 10},  // decimal, never octal
      {"2147483648", std::nullopt},
      {"4294967297", std::nullopt},  // never cut to 32 bits
      {"99999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"3-4", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming c.text after each check names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text, 0, 2147483647), c.value) << c.text;
  // Both bounds are inclusive and both are enforced: with bounds 1 to 5, "0" falls below and "6"
  // above, so each is refused.
  EXPECT_EQ(ParseWholeNumber("0", 1, 5), std::nullopt);
  EXPECT_EQ(ParseWholeNumber("6", 1, 5), std::nullopt);
  // ParseUnsigned takes the whole 64-bit range: 18446744073709551615 is UINT64_MAX, and one more
  // is refused rather than wrapped.
  EXPECT_EQ(ParseUnsigned("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(ParseUnsigned("18446744073709551616"), std::nullopt);
  EXPECT_EQ(ParseUnsigned("-1"), std::nullopt);
}

TEST(NumbersTest, HexadecimalVersionsFitThirtyTwoBits) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> value;
  };
  // Leading zeros do not count toward the width, so "000000000001" is 1, while "100000000" needs
  // 33 bits and is refused; the 0x prefix and either letter case are accepted.
  const Case cases[] = {
      {"0F000200", 0x0F000200u}, {"0x0f000200", 0x0F000200u},  {"FFFFFFFF", 0xFFFFFFFFu},
      {"000000000001", 1u},      {"ffffffffff", std::nullopt}, {"100000000", std::nullopt},
      {"xx", std::nullopt},      {"0x", std::nullopt},         {"", std::nullopt},
      {"-1", std::nullopt},      {"0F 00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHex32(c.text), c.value) << c.text;
}

TEST(NumbersTest, DecimalsAreFiniteAndInRange) {
  struct Case {
    std::string text;
    std::optional<double> value;  // from 0.1 to 86400
  };
  // "0.05" lies below 0.1 and "1e9" above 86400, so both are refused even though they are well
  // formed.
  const Case cases[] = {
      {"10", 10.0},
      {"2.5", 2.5},
      {".5", 0.5},
      {"1e3", 1000.0},
      {"1E+2", 100.0},
      {"0.05", std::nullopt},
      {"1e9", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-1", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1e", std::nullopt},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  // Comparing doubles exactly holds here because 10, 2.5, 0.5, 1000 and 100 are all exactly
  // representable.
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, 0.1, 86400.0), c.value) << c.text;
}

}  // namespace

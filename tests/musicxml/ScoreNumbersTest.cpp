// Numbers in a score's text read exactly as the C library reads them,
// whichever way they are read, and what is no number is refused.
#include "host/musicxml/ScoreNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using host::musicxml::NumberText;

// Each text must read through DecimalIn as strtod reads it after trimming, down to the sign of a
// zero, and through WholeNumberIn as strtoll reads it, but only when it has no point or exponent;
// with one, the whole-number reading must be refused as malformed.
TEST(ScoreNumbersTest, NumbersReadAsTheLibraryReadsThem) {
  const char* const texts[] = {"0",
                               "-0",
                               "+0",
                               "7",
                               "+7",
                               "-12",
                               "007",
                               " 42\n",
                               "123456789012345",
                               "-123456789012345",
                               "1234567890123456",
                               "99999999999999999999",
                               "1.5",
                               "-0.0",
                               "1e3",
                               "2E-2",
                               ".5",
                               "5."};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    pugi::xml_document document;
    document.append_child("n").text().set(text);
    const pugi::xml_node element = document.child("n");
    // Trimmed drops the surrounding white space, as in the case with a leading space and a
    // trailing newline, before the library functions see the text.
    const std::string trimmed(host::musicxml::Trimmed(text));

    double decimal = 0;
    ASSERT_EQ(host::musicxml::DecimalIn(element, decimal), NumberText::kNumber);
    const double expected = std::strtod(trimmed.c_str(), nullptr);
    EXPECT_EQ(decimal, expected);
    EXPECT_EQ(std::signbit(decimal), std::signbit(expected));  // "-0" is -0.0

    long long whole = 0;
    const bool isWhole = trimmed.find_first_of(".eE") == std::string::npos;
    EXPECT_EQ(host::musicxml::WholeNumberIn(element, whole),
              isWhole ? NumberText::kNumber : NumberText::kMalformed);
    if (isWhole) {
      // For 99999999999999999999 strtoll saturates at LLONG_MAX, so WholeNumberIn must give that
      // value too and still call it a number.
      EXPECT_EQ(whole, std::strtoll(trimmed.c_str(), nullptr, 10));
    }
  }
}

TEST(ScoreNumbersTest, WhatIsNoNumberIsRefused) {
  // A lone sign, trailing letters, a doubled or mixed sign and an inner space are refused by both
  // readers.
  for (const char* text : {"-", "+", "x", "1x", "--1", "1 2", "+-1"}) {
    SCOPED_TRACE(text);
    pugi::xml_document document;
    document.append_child("n").text().set(text);
    double decimal = 0;
    long long whole = 0;
    EXPECT_EQ(host::musicxml::WholeNumberIn(document.child("n"), whole), NumberText::kMalformed);
    EXPECT_EQ(host::musicxml::DecimalIn(document.child("n"), decimal), NumberText::kMalformed);
  }
  // An element with no text at all is kNone, told apart from text that is malformed.
  pugi::xml_document empty;
  empty.append_child("n");
  long long whole = 0;
  EXPECT_EQ(host::musicxml::WholeNumberIn(empty.child("n"), whole), NumberText::kNone);
}

}  // namespace

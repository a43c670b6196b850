// UTF-8 as the host reads and writes it: the one place that decides what a
// well-formed sequence is, for the reader, the writers and every report.
#pragma once

#include <cstddef>
#include <string_view>

namespace host::support {

// Length of the well-formed UTF-8 sequence that starts at text[at]: 1 to 4,
// or 0 when none starts there (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, a code point past U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Whether every byte of the text belongs to a well-formed sequence.
bool IsValidUtf8(std::string_view text);

// Whether the text can stand in an XML file: valid UTF-8 without control
// characters other than tab and line ends, and without the noncharacters
// U+FFFE and U+FFFF.
bool IsXmlText(std::string_view text);

}  // namespace host::support

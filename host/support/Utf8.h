// UTF-8 as the host reads and writes it: the one place that decides what a
// well-formed sequence is, for the reader, the writers and every report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::support {

// Length of the well-formed UTF-8 sequence that starts at text[at]: 1 to 4,
// or 0 when none starts there (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, a code point past U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// The code point of the well-formed sequence of the given length at
// text[at] (as Utf8SequenceLength measured it).
std::uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t length);

// Writes a code point (at most U+10FFFF, no surrogate) as UTF-8 to `out`,
// which has room for 4 bytes; returns how many it wrote.
std::size_t EncodeUtf8(std::uint32_t point, char* out);

// Whether every byte of the text belongs to a well-formed sequence.
bool IsValidUtf8(std::string_view text);

// Whether the code point is a character XML allows: tab and line ends, and
// every other past U+001F except surrogates and the noncharacters U+FFFE
// and U+FFFF.
bool IsXmlCharacter(std::uint32_t point);

// Whether the text can stand in an XML file: valid UTF-8 of characters XML
// allows.
bool IsXmlText(std::string_view text);

// How many bytes from the start are XML text: where the first byte that is
// not begins (text.size() when all of it is).
std::size_t XmlTextLength(std::string_view text);

}  // namespace host::support

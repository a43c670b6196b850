// Text as another language quotes it: XML and HTML, JSON, JavaScript and the
// shell. The one place that decides what each must escape, so that every
// page, report and file the host writes says the same thing the same way.
//
// Text that is not valid UTF-8, and characters a format cannot carry, become
// U+FFFD (the replacement character) byte by byte: what the host writes is
// always well-formed, whatever a plug-in, a file name or a score holds.
#pragma once

#include <string>
#include <string_view>

namespace host::support {

// Character data of an XML or HTML element: &, < and > as entities.
std::string EscapeXmlText(std::string_view text);

// An attribute value between double or single quotes, in XML or HTML (and
// safe as character data too): &, <, >, " and ' as references, and tabs and
// line ends as character references, which an XML parser would otherwise
// turn into spaces.
std::string EscapeXmlAttribute(std::string_view text);

// A JSON string, quotes included. Control characters and U+2028/U+2029 are
// escaped as \uXXXX (so the string also stands in JavaScript).
std::string JsonString(std::string_view text);

// A JavaScript string literal, quotes included, that can stand inside an
// HTML <script> element whatever it holds: "</script>" and "<!--" cannot
// appear in it.
std::string JavaScriptString(std::string_view text);

// A word as a POSIX shell (or zsh) reads it back unchanged: as it is when it
// holds only characters no shell treats specially, else in single quotes (a
// quote inside as '\''). A command line of such words can be pasted into a
// shell.
std::string ShellQuote(std::string_view word);

}  // namespace host::support

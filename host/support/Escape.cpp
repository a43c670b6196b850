#include "host/support/Escape.h"

#include <cstdio>

#include "host/support/Utf8.h"

namespace host::support {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Walks the text one character at a time: `write(character)` gets each
// well-formed UTF-8 sequence, `invalid()` each byte that begins none.
template <typename Write, typename Invalid>
void ForEachCharacter(std::string_view text, Write write, Invalid invalid) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      invalid();
      ++i;
    } else {
      write(text.substr(i, length));
      i += length;
    }
  }
}

// The entity of an ASCII character that needs one in XML character data,
// or (with `attribute`) in an attribute value; nullptr for the others.
const char* XmlEntity(char c, bool attribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      break;
  }
  if (!attribute) return nullptr;
  switch (c) {
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return nullptr;
  }
}

// Whatever XML cannot hold becomes the replacement character.
std::string EscapeXml(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  ForEachCharacter(
      text,
      [&](std::string_view character) {
        if (const char* entity = character.size() == 1 ? XmlEntity(character[0], attribute) : nullptr) {
          out += entity;
        } else if (IsXmlText(character)) {
          out += character;
        } else {
          out += kReplacement;
        }
      },
      [&] { out += kReplacement; });
  return out;
}

void AppendUnicodeEscape(std::string& out, unsigned code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
  out += escaped;
}

// U+2028 and U+2029 end lines in JavaScript before ES2019.
bool IsScriptLineSeparator(std::string_view character) {
  return character == "\xE2\x80\xA8" || character == "\xE2\x80\xA9";
}

// The body of a string literal as JSON and JavaScript both read it, with
// `extra(c)` giving the escape of further ASCII characters, or nullptr.
template <typename Extra>
std::string QuotedLiteral(std::string_view text, Extra extra) {
  std::string out = "\"";
  out.reserve(text.size() + text.size() / 8 + 2);
  ForEachCharacter(
      text,
      [&](std::string_view character) {
        if (character.size() > 1) {
          if (IsScriptLineSeparator(character)) {
            AppendUnicodeEscape(out, character[2] == '\xA8' ? 0x2028 : 0x2029);
          } else {
            out += character;
          }
          return;
        }
        const char c = character[0];
        if (const char* escaped = extra(c)) {
          out += escaped;
          return;
        }
        switch (c) {
          case '"':
            out += "\\\"";
            break;
          case '\\':
            out += "\\\\";
            break;
          case '\n':
            out += "\\n";
            break;
          case '\r':
            out += "\\r";
            break;
          case '\t':
            out += "\\t";
            break;
          default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
              AppendUnicodeEscape(out, static_cast<unsigned char>(c));
            } else {
              out += c;
            }
        }
      },
      [&] { out += "\\uFFFD"; });
  return out + '"';
}

}  // namespace

std::string EscapeXmlText(std::string_view text) { return EscapeXml(text, false); }

std::string EscapeXmlAttribute(std::string_view text) { return EscapeXml(text, true); }

std::string JsonString(std::string_view text) {
  return QuotedLiteral(text, [](char) -> const char* { return nullptr; });
}

std::string JavaScriptString(std::string_view text) {
  // "</script>" ends a script element and "<!--" changes how it is read.
  return QuotedLiteral(text, [](char c) -> const char* {
    return c == '<' ? "\\u003C" : c == '>' ? "\\u003E" : nullptr;
  });
}

std::string ShellQuote(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+@%";
  // A leading '=' is a command's path to zsh.
  if (!word.empty() && word[0] != '=' && word.find_first_not_of(kPlain) == std::string_view::npos)
    return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace host::support

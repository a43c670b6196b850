#include "host/musicxml/SourceEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/TextConverter.h"
#include "host/support/Utf8.h"

namespace host::musicxml {
namespace {

// The longest byte sequence one character of any encoding a converter knows
// takes, escape sequences of stateful encodings included.
constexpr std::size_t kLongestSequence = 16;
// How far into a file its declaration may end.
constexpr std::size_t kDeclarationReach = 1024;

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : converter_(TextConverter::Open(to, from)) {}

  bool Opened() const { return converter_ != nullptr; }
  // As iconv(3).
  std::size_t operator()(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    return converter_->Convert(in, inLeft, out, outLeft);
  }

 private:
  std::unique_ptr<TextConverter> converter_;
};

// An encoding name without case or separators: "utf_16" is "UTF16".
std::string Canonical(std::string_view name) {
  std::string canonical;
  for (const char c : name) {
    if (c != '-' && c != '_' && c != ' ')
      canonical += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return canonical;
}

// The fewest bytes a character of the encoding takes.
std::size_t CodeUnit(const std::string& encoding) {
  const std::string canonical = Canonical(encoding);
  if (canonical.compare(0, 5, "UTF16") == 0 || canonical.compare(0, 4, "UCS2") == 0) return 2;
  if (canonical.compare(0, 5, "UTF32") == 0 || canonical.compare(0, 4, "UCS4") == 0) return 4;
  return 1;
}

// Decodes a file's bytes one character at a time, so that what each
// character took in the file is known.
class CharacterDecoder {
 public:
  // The most UTF-8 one step writes.
  static constexpr std::size_t kLongestStep = 4 * kLongestSequence;

  explicit CharacterDecoder(const std::string& encoding)
      : converter_("UTF-32LE", encoding), unit_(CodeUnit(encoding)) {}
  bool Opened() const { return converter_.Opened(); }

  enum class Result { kDecoded, kInvalid, kTruncated };

  // Decodes as few bytes from `in` (before `end`) as make one step: a
  // character, or an escape sequence that shifts a stateful encoding and
  // gives nothing. Writes its UTF-8 to `out`, which has room for
  // kLongestStep bytes, and sets how many bytes it wrote and took.
  Result Next(const char* in, const char* end, char* out, std::size_t& written, std::size_t& taken) {
    const auto available = static_cast<std::size_t>(end - in);
    for (std::size_t length = unit_;; ++length) {
      if (length > available) return Result::kTruncated;
      char* from = const_cast<char*>(in);
      std::size_t inLeft = length;
      char* to = reinterpret_cast<char*>(points_);
      std::size_t outLeft = sizeof points_;
      const std::size_t result = converter_(&from, &inLeft, &to, &outLeft);
      taken = length - inLeft;
      if (result != static_cast<std::size_t>(-1) || taken > 0)
        return ToUtf8((sizeof points_ - outLeft) / 4, out, written) ? Result::kDecoded : Result::kInvalid;
      if (errno != EINVAL || length == kLongestSequence) return Result::kInvalid;
    }
  }

  // The same, appending to `text`.
  Result Next(std::string_view bytes, std::size_t at, std::string& text, std::size_t& taken) {
    char out[kLongestStep];
    std::size_t written = 0;
    const Result result = Next(bytes.data() + at, bytes.data() + bytes.size(), out, written, taken);
    text.append(out, written);
    return result;
  }

  // What the decoder still holds back at the end of the bytes (some hold a
  // character to see whether the next combines with it).
  bool Flush(char* out, std::size_t& written) {
    char* to = reinterpret_cast<char*>(points_);
    std::size_t outLeft = sizeof points_;
    if (converter_(nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1)) return false;
    return ToUtf8((sizeof points_ - outLeft) / 4, out, written);
  }

 private:
  bool ToUtf8(std::size_t count, char* out, std::size_t& written) {
    written = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* p = points_ + 4 * i;
      const std::uint32_t point =
          p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
      written += support::EncodeUtf8(point, out + written);
    }
    return true;
  }

  Converter converter_;
  std::size_t unit_;
  unsigned char points_[4 * kLongestSequence];
};

struct Sniffed {
  std::string encoding;  // empty: ASCII-based, UTF-8 unless the declaration names another
  std::size_t mark = 0;  // the byte order mark's length
};

// What the first bytes say, as the XML recommendation's appendix on
// detecting encodings reads them: a byte order mark, or the bytes of "<?"
// in an encoding that is not ASCII-based.
Sniffed Sniff(std::string_view bytes) {
  static const struct {
    const char* start;
    std::size_t length;
    const char* encoding;
    std::size_t mark;
  } kStarts[] = {
      {"\xEF\xBB\xBF", 3, "UTF-8", 3},        {"\x00\x00\xFE\xFF", 4, "UTF-32BE", 4},
      {"\xFF\xFE\x00\x00", 4, "UTF-32LE", 4}, {"\xFE\xFF", 2, "UTF-16BE", 2},
      {"\xFF\xFE", 2, "UTF-16LE", 2},         {"\x00\x00\x00\x3C", 4, "UTF-32BE", 0},
      {"\x3C\x00\x00\x00", 4, "UTF-32LE", 0}, {"\x00\x3C\x00\x3F", 4, "UTF-16BE", 0},
      {"\x3C\x00\x3F\x00", 4, "UTF-16LE", 0}, {"\x4C\x6F\xA7\x94", 4, "IBM037", 0},  // EBCDIC
  };
  for (const auto& start : kStarts) {
    if (bytes.substr(0, start.length) == std::string_view(start.start, start.length))
      return {start.encoding, start.mark};
  }
  return {};
}

// The XML declaration that begins the text, "<?xml ... ?>"; empty when
// there is none.
std::string_view DeclarationIn(std::string_view text) {
  if (text.substr(0, 5) != "<?xml" || text.size() < 6 || std::strchr(" \t\r\n", text[5]) == nullptr)
    return {};
  const std::size_t end = text.find("?>");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 2);
}

// The value of the declaration's encoding pseudo-attribute; empty when it
// has none.
std::string EncodingIn(std::string_view declaration) {
  for (std::size_t at = declaration.find("encoding"); at != std::string_view::npos;
       at = declaration.find("encoding", at + 1)) {
    if (std::strchr(" \t\r\n", declaration[at - 1]) == nullptr) continue;
    std::size_t i = at + 8;
    while (i < declaration.size() && std::strchr(" \t\r\n", declaration[i]) != nullptr) ++i;
    if (i >= declaration.size() || declaration[i] != '=') continue;
    ++i;
    while (i < declaration.size() && std::strchr(" \t\r\n", declaration[i]) != nullptr) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos) continue;
    return std::string(declaration.substr(i + 1, close - i - 1));
  }
  return {};
}

// An encoding name as XML writes one: a letter, then letters, digits, ".",
// "_" and "-". (Nothing iconv would read as an option, such as "//IGNORE".)
bool IsEncodingName(const std::string& name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
}

// Decodes the bytes from `at` on, up to kDeclarationReach bytes of UTF-8
// and no further than "?>": what a declaration in that encoding reads as.
// Stops early at bytes the encoding does not read. Sets how many bytes it
// read.
std::string DecodePrefix(const std::string& encoding, std::string_view bytes, std::size_t at,
                         std::size_t& read) {
  CharacterDecoder decoder(encoding);
  std::string text;
  read = 0;
  if (!decoder.Opened()) return text;
  const auto closed = [&text] { return text.size() >= 2 && text.compare(text.size() - 2, 2, "?>") == 0; };
  while (at + read < bytes.size() && text.size() < kDeclarationReach && !closed()) {
    std::size_t taken = 0;
    if (decoder.Next(bytes, at + read, text, taken) != CharacterDecoder::Result::kDecoded) break;
    read += taken;
  }
  return text;
}

// "U+00E9".
std::string CodePointName(std::uint32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
  return text;
}

// "&#xE9;".
std::string CharacterReference(std::uint32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "&#x%X;", static_cast<unsigned>(point));
  return text;
}

// Where the text stops being XML text, as an error.
void CheckXmlText(const std::string& text, const std::string& file, const std::string& encoding) {
  const std::size_t at = support::XmlTextLength(text);
  if (at == text.size()) return;
  const std::size_t length = support::Utf8SequenceLength(text, at);
  if (length == 0) Fail(file, "bytes that are not valid " + encoding + " at " + LineAndColumn(text, at));
  Fail(file, "a character XML does not allow (" + CodePointName(support::CodePointAt(text, at, length)) +
                 ") at " + LineAndColumn(text, at));
}

// Whether the character at text[at] of an edit stands where XML allows a
// character reference: in character data or an attribute value, not in a
// name, comment, CDATA section or processing instruction. The edit begins
// in character data.
bool ReferenceAllowedAt(std::string_view text, std::size_t at) {
  enum class State { kData, kTag, kValue, kComment, kCData, kInstruction } state = State::kData;
  char quote = '\0';
  const auto opens = [&text](std::size_t i, std::string_view what) {
    return text.substr(i, what.size()) == what;
  };
  for (std::size_t i = 0; i < at; ++i) {
    const char c = text[i];
    switch (state) {
      case State::kData:
        if (opens(i, "<!--")) {
          state = State::kComment;
          i += 3;
        } else if (opens(i, "<![CDATA[")) {
          state = State::kCData;
          i += 8;
        } else if (opens(i, "<?")) {
          state = State::kInstruction;
          i += 1;
        } else if (c == '<') {
          state = State::kTag;
        }
        break;
      case State::kTag:
        if (c == '"' || c == '\'') {
          state = State::kValue;
          quote = c;
        } else if (c == '>') {
          state = State::kData;
        }
        break;
      case State::kValue:
        if (c == quote) state = State::kTag;
        break;
      case State::kComment:
        if (opens(i, "-->")) {
          state = State::kData;
          i += 2;
        }
        break;
      case State::kCData:
        if (opens(i, "]]>")) {
          state = State::kData;
          i += 2;
        }
        break;
      case State::kInstruction:
        if (opens(i, "?>")) {
          state = State::kData;
          i += 1;
        }
        break;
    }
  }
  return state == State::kData || state == State::kValue;
}

// Whether the encoding's decoder gives nothing for a plain letter until it
// sees whether the next character combines with it: it then gives a
// character for the bytes of the next, and the bytes where one character
// ends in the file are no longer known.
bool HoldsLettersBack(const std::string& encoding) {
  Converter encoder(encoding, "UTF-8");
  char letter[] = "A";
  char bytes[kLongestSequence];
  char* in = letter;
  std::size_t inLeft = 1;
  char* out = bytes;
  std::size_t outLeft = sizeof bytes;
  if (!encoder.Opened() || encoder(&in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
    return false;
  CharacterDecoder decoder(encoding);
  std::string text;
  const std::string_view encoded(bytes, sizeof bytes - outLeft);
  for (std::size_t at = 0, taken = 0; at < encoded.size(); at += taken) {
    if (decoder.Next(encoded, at, text, taken) != CharacterDecoder::Result::kDecoded) return false;
  }
  return text.empty();
}

}  // namespace

std::string LineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t lineStart = text.substr(0, 3) == "\xEF\xBB\xBF" ? std::min<std::size_t>(3, offset) : 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) ++column;  // a character begins
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string SourceEncoding::Decode(std::string bytes, const std::string& file, SourceEncoding& encoding) {
  encoding = SourceEncoding();
  encoding.file_ = file;
  const Sniffed sniffed = Sniff(bytes);
  const bool asciiBased = sniffed.encoding.empty() || sniffed.encoding == "UTF-8";
  const std::string family = asciiBased ? "UTF-8" : sniffed.encoding;
  std::size_t declarationBytes = 0;
  const std::string prefix =
      asciiBased ? std::string(std::string_view(bytes).substr(sniffed.mark, kDeclarationReach))
                 : DecodePrefix(family, bytes, sniffed.mark, declarationBytes);
  const std::string_view declaration = DeclarationIn(prefix);
  if (asciiBased) declarationBytes = declaration.size();
  const std::string declared = EncodingIn(declaration);
  const std::string canonical = Canonical(declared);

  std::string chosen = family;
  if (!declared.empty()) {
    if (!IsEncodingName(declared))
      Fail(file, "the declaration names the encoding \"" + declared + "\", which is no encoding name");
    // A byte order mark names its encoding, and "UTF-16" says only which
    // family; the declaration may say no more than the bytes do.
    const bool familyOnly = canonical == "UTF16" || canonical == "UTF32";
    const bool sameFamily = Canonical(family).compare(0, canonical.size(), canonical) == 0 &&
                            (familyOnly || canonical == Canonical(family));
    if (sniffed.mark > 0 && !sameFamily) {
      Fail(file, "the file begins with a " + family +
                     " byte order mark, but its declaration names the encoding " + declared);
    }
    if (familyOnly && !sameFamily) {
      Fail(file, "the declaration names the encoding " + declared + ", but the file's bytes are " + family);
    }
    if (!familyOnly) chosen = declared;
    // The declaration, read in the encoding it names, must say what it
    // said read in the bytes' own family.
    std::size_t read = 0;
    if (!CharacterDecoder(chosen).Opened())
      Fail(file, "the declaration names the encoding " + declared + ", which this host cannot read");
    const std::string again = DecodePrefix(
        chosen, std::string_view(bytes).substr(0, sniffed.mark + declarationBytes), sniffed.mark, read);
    if (again != declaration) {
      Fail(file, "the declaration names the encoding " + declared + ", but the file's bytes are " + family);
    }
  }

  if (Canonical(chosen) == "UTF8") {
    CheckXmlText(bytes, file, "UTF-8");
    return bytes;
  }
  encoding.name_ = chosen;
  encoding.transcoded_ = true;
  encoding.bytes_ = std::move(bytes);
  std::string text;
  encoding.Transcode(sniffed.mark, text);
  CheckXmlText(text, file, chosen);
  return text;
}

void SourceEncoding::Transcode(std::size_t start, std::string& text) {
  CharacterDecoder decoder(name_);
  if (!decoder.Opened()) Fail(file_, "this host cannot read the encoding " + name_);
  if (HoldsLettersBack(name_)) {
    Fail(file_,
         "the encoding " + name_ +
             " combines characters as it reads them, so edits cannot be placed in the file's own bytes; "
             "convert the file to UTF-8");
  }
  // Every character goes through here: a file may run to tens of
  // megabytes, so the loop keeps to plain pointers.
  const char* const begin = bytes_.data();
  const char* const end = begin + bytes_.size();
  const char* in = begin + start;
  text.resize(bytes_.size() + CharacterDecoder::kLongestStep);
  std::size_t used = 0;
  std::size_t pending = 0;                     // bytes of shifts that belong to the next character
  std::uint32_t textWidth = 0, byteWidth = 0;  // the last run's
  const auto add = [&](std::size_t written) {
    if (written != textWidth || pending != byteWidth) {
      textWidth = static_cast<std::uint32_t>(written);
      byteWidth = static_cast<std::uint32_t>(pending);
      runs_.push_back({used, static_cast<std::size_t>(in - begin) - pending, textWidth, byteWidth});
    }
    used += written;
    pending = 0;
  };
  while (in < end) {
    if (text.size() - used < CharacterDecoder::kLongestStep) text.resize(2 * text.size());
    std::size_t written = 0, taken = 0;
    const CharacterDecoder::Result result = decoder.Next(in, end, text.data() + used, written, taken);
    if (result != CharacterDecoder::Result::kDecoded) {
      text.resize(used);
      Fail(file_,
           std::string(result == CharacterDecoder::Result::kTruncated ? "the file ends within a character"
                                                                      : "bytes that are not valid " + name_) +
               " at " + LineAndColumn(text, used));
    }
    pending += taken;
    in += taken;
    if (written > 0) add(written);
  }
  std::size_t written = 0;
  if (!decoder.Flush(text.data() + used, written))
    Fail(file_, "bytes that are not valid " + name_ + " at the end of the file");
  if (written > 0) add(written);
  text.resize(used);
  textSize_ = used;
  end_ = runs_.empty() ? start : static_cast<std::size_t>(in - begin) - pending;
}

std::size_t SourceEncoding::ByteOffset(std::size_t offset) const {
  if (!transcoded_) return offset;
  if (offset >= textSize_) return end_;
  const auto run = std::prev(std::upper_bound(runs_.begin(), runs_.end(), offset,
                                              [](std::size_t at, const Run& r) { return at < r.text; }));
  const std::size_t into = offset - run->text;
  if (into % run->textWidth != 0)
    Fail(file_, "an edit that begins or ends within a character of the file's encoding, " + name_);
  return run->bytes + into / run->textWidth * run->byteWidth;
}

std::string SourceEncoding::Encode(std::string_view text) const {
  if (!transcoded_) return std::string(text);
  Converter converter(name_, "UTF-8");
  if (!converter.Opened()) Fail(file_, "this host cannot write the encoding " + name_);
  std::string out;
  // Converts all of `part`, growing the output as it goes; returns how much
  // of it was converted before a character the encoding lacks.
  const auto convert = [&](std::string_view part, bool flush) {
    char* in = const_cast<char*>(part.data());
    std::size_t inLeft = part.size();
    for (;;) {
      const std::size_t used = out.size();
      out.resize(used + 4 * inLeft + 16);
      char* to = out.data() + used;
      std::size_t outLeft = out.size() - used;
      const std::size_t result =
          flush ? converter(nullptr, nullptr, &to, &outLeft) : converter(&in, &inLeft, &to, &outLeft);
      const int error = errno;
      out.resize(static_cast<std::size_t>(to - out.data()));
      if (result != static_cast<std::size_t>(-1) || error != E2BIG) break;
    }
    return part.size() - inLeft;
  };
  for (std::size_t at = 0; at < text.size();) {
    at += convert(text.substr(at), false);
    if (at == text.size()) break;
    const std::size_t length = support::Utf8SequenceLength(text, at);
    if (length == 0) Fail(file_, "an edit that is not UTF-8 text");
    const std::uint32_t point = support::CodePointAt(text, at, length);
    if (!ReferenceAllowedAt(text, at)) {
      Fail(file_, "the character " + CodePointName(point) + " cannot be written in " + name_ +
                      " where XML allows no character reference");
    }
    const std::string reference = CharacterReference(point);
    if (convert(reference, false) != reference.size())
      Fail(file_, "a character reference cannot be written in " + name_);
    at += length;
  }
  convert({}, true);
  return out;
}

}  // namespace host::musicxml

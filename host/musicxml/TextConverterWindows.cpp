// The system's converter on Windows, which has no iconv: the host's own for
// the Unicode encodings, ISO-8859-1 and US-ASCII, and the system's
// single-byte code pages (windows-1250 to 1257, the rest of ISO-8859, KOI8,
// EBCDIC, ...), a byte a character. A score in another encoding (Shift_JIS,
// GB18030, ISO-2022-JP) is refused as one this host cannot read.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "host/musicxml/TextConverter.h"

namespace host::musicxml {
namespace {

// A single-byte code page by the name a declaration gives it, without case,
// "-", "_" or spaces; nothing when the name is none or the system lacks it.
std::optional<UINT> SingleByteCodePage(const std::string& name) {
  std::string canonical;
  for (const char c : name) {
    if (c != '-' && c != '_' && c != ' ')
      canonical += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  UINT page = 0;
  static const struct {
    const char* name;
    UINT page;
  } kNames[] = {
      {"ISO88592", 28592},  {"ISO88593", 28593},  {"ISO88594", 28594}, {"ISO88595", 28595},
      {"ISO88596", 28596},  {"ISO88597", 28597},  {"ISO88598", 28598}, {"ISO88599", 28599},
      {"ISO885913", 28603}, {"ISO885915", 28605}, {"KOI8R", 20866},    {"KOI8U", 21866},
      {"IBM037", 37},       {"CP037", 37},        {"EBCDICCPUS", 37},  {"IBM437", 437},
      {"CP437", 437},       {"IBM850", 850},      {"CP850", 850},      {"MACINTOSH", 10000},
  };
  for (const auto& known : kNames) {
    if (canonical == known.name) page = known.page;
  }
  // windows-1258 is left out: iconv combines its letters with the marks
  // that follow them, and a file should read the same on every system.
  for (UINT windows = 1250; windows <= 1257; ++windows) {
    const std::string number = std::to_string(windows);
    if (canonical == "WINDOWS" + number || canonical == "CP" + number) page = windows;
  }
  CPINFO info;
  if (page == 0 || !::GetCPInfo(page, &info) || info.MaxCharSize != 1) return std::nullopt;
  return page;
}

std::size_t Fail(int error) {
  errno = error;
  return TextConverter::kFailed;
}

// Between a single-byte code page and a carried encoding, through UTF-32LE
// code points, which the host's own converter reads and writes.
class CodePageConverter final : public TextConverter {
 public:
  // Decoding when `page` is the source, encoding when it is the target.
  CodePageConverter(UINT page, bool decoding, std::unique_ptr<TextConverter> points)
      : page_(page), decoding_(decoding), points_(std::move(points)) {}

  std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) override {
    if (in == nullptr || *in == nullptr) return 0;
    while (*inLeft > 0) {
      const std::size_t result =
          decoding_ ? Decode(in, inLeft, out, outLeft) : Encode(in, inLeft, out, outLeft);
      if (result != 0) return result;
    }
    return 0;
  }

 private:
  // One byte of the code page to the target.
  std::size_t Decode(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    wchar_t unit = 0;
    if (::MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, *in, 1, &unit, 1) != 1) return Fail(EILSEQ);
    unsigned char point[4] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8), 0, 0};
    char* from = reinterpret_cast<char*>(point);
    std::size_t fromLeft = sizeof point;
    char* to = *out;
    std::size_t toLeft = *outLeft;
    if (points_->Convert(&from, &fromLeft, &to, &toLeft) == kFailed) return kFailed;
    *out = to;
    *outLeft = toLeft;
    ++*in;
    --*inLeft;
    return 0;
  }

  // One character of the source to a byte of the code page.
  std::size_t Encode(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    unsigned char point[4];
    char* from = *in;
    std::size_t fromLeft = *inLeft;
    char* to = reinterpret_cast<char*>(point);
    std::size_t toLeft = sizeof point;  // room for one character only
    // It stops after the one character, at the room or at what follows it.
    const std::size_t result = points_->Convert(&from, &fromLeft, &to, &toLeft);
    if (toLeft != 0) return result == kFailed ? kFailed : Fail(EINVAL);
    const std::uint32_t code =
        point[0] | (point[1] << 8) | (point[2] << 16) | (static_cast<std::uint32_t>(point[3]) << 24);
    wchar_t units[2];
    int count = 1;
    if (code >= 0x10000) {
      units[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      count = 2;
    } else {
      units[0] = static_cast<wchar_t>(code);
    }
    char byte[4];
    BOOL defaulted = FALSE;
    const int written = ::WideCharToMultiByte(page_, WC_NO_BEST_FIT_CHARS, units, count, byte, sizeof byte,
                                              nullptr, &defaulted);
    if (written != 1 || defaulted) return Fail(EILSEQ);
    if (*outLeft < 1) return Fail(E2BIG);
    **out = byte[0];
    ++*out;
    --*outLeft;
    *inLeft = fromLeft;
    *in = from;
    return 0;
  }

  UINT page_;
  bool decoding_;
  std::unique_ptr<TextConverter> points_;
};

}  // namespace

std::unique_ptr<TextConverter> TextConverter::Open(const std::string& to, const std::string& from) {
  if (std::unique_ptr<TextConverter> carried = OpenBuiltIn(to, from)) return carried;
  if (const std::optional<UINT> page = SingleByteCodePage(from)) {
    std::unique_ptr<TextConverter> points = OpenBuiltIn(to, "UTF-32LE");
    if (points != nullptr) return std::make_unique<CodePageConverter>(*page, true, std::move(points));
  } else if (const std::optional<UINT> target = SingleByteCodePage(to)) {
    std::unique_ptr<TextConverter> points = OpenBuiltIn("UTF-32LE", from);
    if (points != nullptr) return std::make_unique<CodePageConverter>(*target, false, std::move(points));
  }
  return nullptr;
}

}  // namespace host::musicxml

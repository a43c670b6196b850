// Converting text between encodings for the reader and the writer, with
// the calling conventions of iconv(3), behind one seam: each system opens
// its own converter (TextConverterPosix.cpp, TextConverterWindows.cpp).
//
// The host also carries its own converter for the Unicode encodings,
// ISO-8859-1 and US-ASCII: on a system without iconv it is the converter
// (beside the system's single-byte code pages), and elsewhere it is
// measured against iconv.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace host::musicxml {

class TextConverter {
 public:
  virtual ~TextConverter() = default;

  // As iconv(3): converts from *in (*inLeft bytes) to *out (*outLeft bytes
  // of room), advancing both past what it converted. Returns 0, or
  // kFailed with errno set: EILSEQ at bytes that are not valid in the
  // source encoding or a character the target lacks, EINVAL at input that
  // ends within a character, E2BIG when the output is full; *in then
  // points at the character it stopped at. With in null, writes what
  // returns the target to its initial shift state.
  virtual std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) = 0;

  static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

  // The system's converter from `from` to `to`; null when it knows either
  // encoding not.
  static std::unique_ptr<TextConverter> Open(const std::string& to, const std::string& from);

  // The host's own converter; null for an encoding it does not carry.
  static std::unique_ptr<TextConverter> OpenBuiltIn(const std::string& to, const std::string& from);
};

}  // namespace host::musicxml

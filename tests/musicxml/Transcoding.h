// Scores in other encodings and in compressed archives, made in memory from
// UTF-8 text, for the reader's and writer's tests and the reader's fuzzer.
// The text is converted whole with iconv, apart from the host's own code,
// so that what the host writes can be compared byte for byte with the
// conversion of what it writes for the UTF-8 file. Where the system has no
// iconv (Windows), the host's converter for that system converts: its own
// code, measured against iconv where there is one, and the system's tables
// of code pages, whose known bytes its tests check.
#pragma once

#include <zip.h>
#if __has_include(<iconv.h>)
#include <iconv.h>
#define QX_TEST_ICONV 1
#else
#include "host/musicxml/TextConverter.h"
#endif

#include <cstddef>
#include <optional>
#include <regex>
#include <string>

namespace qxtest {

// The UTF-8 text in `encoding` ("UTF-16LE", "UTF-16BE", "ISO-8859-1", any
// other iconv knows), as a file of that encoding is written: its XML
// declaration names the encoding (one is added where needed), and UTF-16
// and UTF-32 begin with their byte order mark ("UTF-16" as the declared
// name, the mark saying which). A UTF-8 byte order mark is dropped. Nothing
// when the text is not UTF-8 or has a character the encoding lacks.
inline std::optional<std::string> Transcoded(std::string text, const std::string& encoding) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const bool unicode = encoding.compare(0, 3, "UTF") == 0;
  const std::string declared = unicode ? encoding.substr(0, 6) : encoding;  // "UTF-16LE" is declared "UTF-16"
  static const std::regex kEncodingAttribute(R"(([ \t\r\n]encoding[ \t\r\n]*=[ \t\r\n]*)("[^"]*"|'[^']*'))");
  static const std::regex kVersionAttribute(R"(version[ \t\r\n]*=[ \t\r\n]*("[^"]*"|'[^']*'))");
  // A declaration begins the text and ends at the first "?>", as the
  // reader takes it.
  const bool declaration = text.size() > 5 && text.compare(0, 5, "<?xml") == 0 &&
                           std::string(" \t\r\n").find(text[5]) != std::string::npos &&
                           text.find("?>") != std::string::npos;
  if (declaration) {
    const std::size_t end = text.find("?>") + 2;
    std::string fixed = text.substr(0, end);
    std::smatch version;
    if (std::regex_search(fixed, kEncodingAttribute)) {
      fixed = std::regex_replace(fixed, kEncodingAttribute, "$1\"" + declared + "\"");
    } else {
      const std::size_t at = std::regex_search(fixed, version, kVersionAttribute)
                                 ? static_cast<std::size_t>(version.position(0) + version.length(0))
                                 : 5;
      fixed.insert(at, " encoding=\"" + declared + "\"");
    }
    text.replace(0, end, fixed);
  } else if (!unicode) {
    text.insert(0, "<?xml version=\"1.0\" encoding=\"" + declared + "\"?>");
  }
  std::string out(4 * text.size() + 16, '\0');
  char* in = text.data();
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
#if defined(QX_TEST_ICONV)
  iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const bool converted = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
                         iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
#else
  const auto converter = host::musicxml::TextConverter::Open(encoding, "UTF-8");
  if (converter == nullptr) return std::nullopt;
  const bool converted = converter->Convert(&in, &inLeft, &to, &outLeft) == 0;
#endif
  if (!converted) return std::nullopt;
  out.resize(out.size() - outLeft);
  if (encoding == "UTF-16LE") out.insert(0, "\xFF\xFE");
  if (encoding == "UTF-16BE") out.insert(0, "\xFE\xFF");
  if (encoding == "UTF-32LE") out.insert(0, std::string("\xFF\xFE\x00\x00", 4));
  if (encoding == "UTF-32BE") out.insert(0, std::string("\x00\x00\xFE\xFF", 4));
  return out;
}

// A compressed MusicXML archive, in memory, holding the bytes as its score
// (score.musicxml, named by the container file).
inline std::string MxlOf(const std::string& score) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  const auto add = [archive](const char* name, const std::string& bytes) {
    zip_source_t* member = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_file_add(archive, name, member, ZIP_FL_OVERWRITE);
  };
  const std::string container =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container><rootfiles><rootfile "
      "full-path=\"score.musicxml\"/>"
      "</rootfiles></container>\n";
  add("META-INF/container.xml", container);
  add("score.musicxml", score);
  zip_close(archive);
  std::string bytes;
  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace qxtest

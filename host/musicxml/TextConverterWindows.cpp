// The system's converter on Windows, which has no iconv: the host's own,
// for the Unicode encodings, ISO-8859-1 and US-ASCII. A score in another
// encoding is refused as one this host cannot read.
#include "host/musicxml/TextConverter.h"

namespace host::musicxml {

std::unique_ptr<TextConverter> TextConverter::Open(const std::string& to, const std::string& from) {
  return OpenBuiltIn(to, from);
}

}  // namespace host::musicxml

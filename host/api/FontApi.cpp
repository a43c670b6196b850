// Font names by number, from the host's font table.
#include "host/api/ArgumentWords.h"
#include "host/api/HostApi.h"
#include "host/document/FontTable.h"

namespace host::api {

// A number without a font writes the empty name and reports failure.
std::int32_t QXAPI FontNumToName(std::int32_t fontNumber, char* name, std::uint32_t) {
  if (name == nullptr) return 0;
  const char* found = FontName(Signed16(fontNumber));
  WriteFontName(found != nullptr ? found : "", name);
  return found != nullptr ? 1 : 0;
}

}  // namespace host::api

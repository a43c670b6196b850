// The system's converter: iconv, which knows every encoding the C library
// has tables for.
#include <iconv.h>

#include "host/musicxml/TextConverter.h"

namespace host::musicxml {
namespace {

// Owns one iconv descriptor, closed in the destructor; Convert passes straight to iconv, so errno
// and pointer advances follow iconv(3).
class IconvConverter final : public TextConverter {
 public:
  explicit IconvConverter(iconv_t cd) : cd_(cd) {}
  ~IconvConverter() override { iconv_close(cd_); }
  // Copies are deleted: two would each close the same descriptor.
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) override {
    return iconv(cd_, in, inLeft, out, outLeft);
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::unique_ptr<TextConverter> TextConverter::Open(const std::string& to, const std::string& from) {
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  // iconv_open returns (iconv_t)-1 for an encoding pair it lacks; that becomes null.
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::make_unique<IconvConverter>(cd);
}

}  // namespace host::musicxml

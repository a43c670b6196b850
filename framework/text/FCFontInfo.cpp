#include "framework/text/FCFontInfo.h"

#include <cstring>

void FCFontInfo::SetName(const char* name) {
  std::size_t length = 0;
  // Bounded scan: the name given need not end inside the field's reach.
  if (name != nullptr) {
    while (length < sizeof _name - 1 && name[length] != '\0') ++length;
    std::memcpy(_name, name, length);
  }
  _name[length] = '\0';
}

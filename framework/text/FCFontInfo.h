// A font as formatting tags leave it: name, size and effects.
#pragma once

#include "framework/core/FCBase.h"
#include "interface/HostTypes.h"

class FCFontInfo : public __FCBase {
 public:
  const char* GetName() const { return _name; }
  // Keeps at most kFontNameSize - 1 bytes of a longer name; no name is the
  // empty name.
  void SetName(const char* name);
  short GetSize() const { return _size; }
  void SetSize(short size) { _size = size; }
  short GetEffects() const { return _effects; }
  void SetEffects(short effects) { _effects = effects; }

 private:
  char _name[quavix::kFontNameSize] = {};
  short _size = 12;
  short _effects = 0;
};

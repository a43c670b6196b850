#include "framework/text/FCString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCStrings.h"
#include "interface/HostTypes.h"
#include "pdk/binding/HostFunctions.h"

void FCString::_ExpandStorageIfNecessary(int count) {
  if (_capacity > count) return;
  const int capacity = (count + 10) / 10 * 10;
  auto grown = std::make_unique<unsigned short[]>(static_cast<std::size_t>(capacity));
  if (_units)
    std::memcpy(grown.get(), _units.get(), static_cast<std::size_t>(_length) * sizeof(unsigned short));
  _units = std::move(grown);
  _capacity = capacity;
}

void FCString::SetCString(const char* text) {
  const int count = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  if (count == 0) {
    _units.reset();
    _capacity = 0;
    _length = 0;
    return;
  }
  _ExpandStorageIfNecessary(count);
  for (int i = 0; i < count; ++i) {
    _units[i] = static_cast<unsigned short>(static_cast<signed char>(text[i]));
  }
  _length = count;
}

const char* FCString::GetCString() {
  _cString.reset();
  auto bytes = std::make_unique<char[]>(static_cast<std::size_t>(_length) + 1);
  for (int i = 0; i < _length; ++i) bytes[i] = static_cast<char>(_units[i] & 0xFF);
  bytes[_length] = '\0';
  _cString = std::move(bytes);
  return _cString.get();
}

bool FCString::IsCharacter(int index, unsigned short unit) const {
  return index >= 0 && index < _length && _units[index] == unit;
}

bool FCString::IsCharacter(int index, const char* set) const {
  if (index < 0 || index >= _length || set == nullptr) return false;
  const int unit = _units[index];
  for (const char* at = set; *at != '\0'; ++at) {
    if (unit == static_cast<signed char>(*at)) return true;
  }
  return false;
}

bool FCString::Equals(const char* text) {
  if (text == nullptr) return false;
  const std::size_t count = std::strlen(text);
  const char* own = GetCString();
  // Byte for byte over the whole length: a unit 0 inside the string does not
  // end the comparison early.
  return count == static_cast<std::size_t>(_length) && std::memcmp(own, text, count) == 0;
}

void FCString::Append(unsigned short unit) {
  _ExpandStorageIfNecessary(_length + 1);
  _units[_length] = unit;
  ++_length;
}

unsigned short FCString::GetItemAt(int index) const {
  return index < 0 || index >= _length ? 0 : _units[index];
}

int FCString::GetInt(int start) {
  if (start < 0 || _length < start) return 0;
  // strtoll rather than atoi: the same reading, without atoi's undefined
  // result for digits beyond the int range.
  const long long value = std::strtoll(GetCString() + start, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool FCString::StartsWith(const char* prefix) {
  if (prefix == nullptr) return false;
  const std::size_t count = std::strlen(prefix);
  if (static_cast<std::size_t>(_length) < count) return false;
  return std::memcmp(GetCString(), prefix, count) == 0;
}

// --- Tagged text -------------------------------------------------------------

namespace {

constexpr unsigned short kCaret = '^';
constexpr unsigned short kOpen = '(';
constexpr unsigned short kClose = ')';
constexpr unsigned short kComma = ',';

bool IsDigit(unsigned short unit) { return unit >= '0' && unit <= '9'; }

// "Font" and nothing but digits after it names a font by number; anything
// else, "Fontana" or a bare "Font" among them, is a font's own name.
bool NamesFontNumber(FCString& argument) {
  constexpr int kPrefix = 4;
  if (argument.GetLength() <= kPrefix || !argument.StartsWith("Font")) return false;
  for (int i = kPrefix; i < argument.GetLength(); ++i) {
    if (!IsDigit(argument.GetItemAt(i))) return false;
  }
  return true;
}

// Font numbers are signed 16-bit; a larger one is no font rather than the
// font its low bits happen to name.
void SetFontByNumber(FCFontInfo& font, int number) {
  if (number > SHRT_MAX) return;
  char name[quavix::kFontNameSize] = {};
  if (FX_FontNumToName(static_cast<short>(number), name, quavix::kInterfaceVersion) == 0) return;
  // A host that fills the whole buffer still yields a terminated name.
  name[sizeof name - 1] = '\0';
  font.SetName(name);
}

// The number a size or effects tag gives: its argument read as GetInt reads
// (0 for no number at all), cut to 16 bits, so that the unsigned spelling of
// 16 effect bits reads as the same bits.
short TagNumber(FCString& argument) {
  return static_cast<short>(static_cast<unsigned short>(static_cast<unsigned int>(argument.GetInt(0))));
}

}  // namespace

bool FCString::TrimMorvelTags() {
  const int length = _length;
  int write = 0;
  bool inTag = false;
  bool removed = false;
  for (int read = 0; read < length;) {
    const unsigned short unit = _units[read];
    if (inTag) {
      if (unit == kClose) inTag = false;
      ++read;
    } else if (unit == kCaret && GetItemAt(read + 1) == kCaret) {
      _units[write++] = kCaret;
      read += 2;
    } else if (unit == kCaret) {
      // A caret in last place starts a tag too: the look-ahead above stops at
      // the end of the text.
      inTag = true;
      removed = true;
      ++read;
    } else {
      _units[write++] = unit;
      ++read;
    }
  }
  _length = write;
  return removed;
}

FCStrings* FCString::CreateMorvelStrings() {
  auto tags = std::make_unique<FCStrings>();
  FCString* tag = nullptr;
  for (int i = 0; i < _length; ++i) {
    const unsigned short unit = _units[i];
    if (tag != nullptr) {
      tag->Append(unit);
      if (unit == kClose) tag = nullptr;
    } else if (unit == kCaret && GetItemAt(i + 1) == kCaret) {
      ++i;
    } else if (unit == kCaret) {
      tag = new FCString;
      tags->Add(tag);
      tag->Append(unit);
    }
  }
  return tags.release();
}

FCStrings* FCString::CreateMorvelComponents() {
  if (_length <= 1 || _units[0] != kCaret) return nullptr;
  auto components = std::make_unique<FCStrings>();
  FCString* component = nullptr;
  for (int i = 1; i < _length; ++i) {
    const unsigned short unit = _units[i];
    if (unit == kComma || unit == kOpen || unit == kClose) {
      component = nullptr;
      continue;
    }
    if (component == nullptr) {
      component = new FCString;
      components->Add(component);
    }
    component->Append(unit);
  }
  return components.release();
}

// A tag with no name, or a font, size or effects tag with no argument, is
// passed over like a tag of an unknown name.
FCFontInfo* FCString::CreateLastFontInfo() {
  auto font = std::make_unique<FCFontInfo>();
  const std::unique_ptr<FCStrings> tags(CreateMorvelStrings());
  for (int t = 0; t < tags->GetCount(); ++t) {
    const std::unique_ptr<FCStrings> components(tags->GetItemAt(t)->CreateMorvelComponents());
    if (components == nullptr || components->GetCount() < 2) continue;
    FCString* name = components->GetItemAt(0);
    FCString* argument = components->GetItemAt(1);
    if (name->Equals("fontMus") || name->Equals("fontTxt") || name->Equals("font")) {
      if (NamesFontNumber(*argument)) {
        SetFontByNumber(*font, argument->GetInt(4));
      } else {
        font->SetName(argument->GetCString());
      }
    } else if (name->Equals("nfx")) {
      font->SetEffects(TagNumber(*argument));
    } else if (name->Equals("size")) {
      font->SetSize(TagNumber(*argument));
    }
  }
  return font.release();
}

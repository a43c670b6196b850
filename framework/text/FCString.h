// The framework's text: a growable run of 16-bit character units, converted
// to and from the host's 8-bit, NUL-terminated text. A byte becomes a unit by
// sign extension and a unit a byte by its low 8 bits, so host text passes
// through unchanged byte for byte.
#pragma once

#include <memory>

#include "framework/core/FCBase.h"

class FCFontInfo;
class FCStrings;

class FCString : public __FCBase {
 public:
  FCString() = default;
  FCString(const FCString&) = delete;
  FCString& operator=(const FCString&) = delete;

  const char* ClassName() const override { return "FCString"; }
  ~FCString() override = default;

  // Replaces the contents; no text counts as the empty text.
  void SetCString(const char* text);
  // The contents as 8-bit text, owned by the string and valid until the next
  // GetCString (Equals, GetInt and StartsWith make one too).
  const char* GetCString();
  bool IsCharacter(int index, unsigned short unit) const;
  // Whether the unit at the index is one of the set's bytes. Set bytes are
  // taken as signed 8-bit values, so those from 0x80 up never match.
  bool IsCharacter(int index, const char* set) const;
  bool Equals(const char* text);
  void Append(unsigned short unit);
  // 0 outside the string.
  unsigned short GetItemAt(int index) const;
  // The decimal number from the start position on, read as atoi reads it
  // (clamped to the int range); 0 when the start lies past the end.
  int GetInt(int start);
  bool StartsWith(const char* prefix);

  // Formatting tags inside host text. A caret starts a tag, which runs to the
  // first closing parenthesis or to the end of the text; two carets are one
  // literal caret.
  //
  // Removes the tags and unescapes the carets; true when a tag was removed.
  bool TrimMorvelTags();
  // Each tag whole, caret and closing parenthesis included, in text order.
  // Never null; the caller owns the list.
  FCStrings* CreateMorvelStrings();
  // For a string that is one tag: its name and arguments, cut at commas and
  // parentheses, with no empty pieces. Null unless the string starts with a
  // caret and has at least two units. The caller owns the list.
  FCStrings* CreateMorvelComponents();
  // The font in effect after the text's tags, played in order. The caller
  // owns it.
  FCFontInfo* CreateLastFontInfo();

  int GetLength() const { return _length; }
  int _GetCapacity() const { return _capacity; }
  const unsigned short* _GetUnits() const { return _units.get(); }
  // Makes room for at least count + 1 units, growing to the next multiple of
  // 10 above count.
  void _ExpandStorageIfNecessary(int count);

 private:
  int _length = 0;
  int _capacity = 0;
  std::unique_ptr<unsigned short[]> _units;
  std::unique_ptr<char[]> _cString;
};

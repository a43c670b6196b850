#include "framework/text/FCRawText.h"

#include <cstring>
#include <string>

#include "framework/records/RecordKeyFields.h"
#include "framework/text/FCString.h"
#include "interface/RecordTags.h"
#include "pdk/binding/HostFunctions.h"

FCRawText::FCRawText(QxULong version) : __FCBaseData(version) {}

FCRawText::~FCRawText() { Deallocate(); }

std::uint32_t FCRawText::Tag() { return GetCustomTag() != 0 ? GetCustomTag() : quavix::tag::kRawText; }

std::int32_t FCRawText::DataSize() {
  QxLong size = 0;
  if (FX_LoadEData(Tag(), _GetKey(), nullptr, &size, quavix::kInterfaceVersion) == 0) return 0;
  return size > 0 ? size : 0;
}

void* FCRawText::Allocate() { return _NewTextBlock(DataSize()); }

void FCRawText::Deallocate() {
  // The pointer and size go with the block, so that nothing (the destructor
  // after a direct call, a save, a copy) reaches a released block.
  _DeleteBlock(_GetDataPtr());
  _SetDataPtr(nullptr);
  _SetLoadedSize(0);
}

void* FCRawText::_NewTextBlock(std::int32_t size) {
  if (_GetDataPtr() != nullptr) Deallocate();
  void* block = _NewBlock(size);
  _SetDataPtr(block);
  return block;
}

void FCRawText::_SetTextNumber(short number) {
  framework::key::PutUnsigned16(_GetKey(), static_cast<std::uint16_t>(number));
}

bool FCRawText::Load(short number) {
  _SetTextNumber(number);
  return LoadDataBlock();
}

bool FCRawText::Save() {
  if (GetLoadedSize() <= 0 || _GetDataPtr() == nullptr) return false;
  // The host's record may be longer than the block (SetText with a shorter
  // text): its size must not be what is sent.
  const std::int32_t size = GetLoadedSize();
  const std::uint32_t tag = Tag();
  return FX_SaveEData(tag, _GetKey(), _GetDataPtr(), size, GetVersion()) != 0;
}

bool FCRawText::SaveAs(short number) {
  _SetTextNumber(number);
  return Save();
}

void FCRawText::SetText(FCString* text) {
  if (text == nullptr) return;
  // The data size says whether a record was loaded, and only a loaded text
  // may be saved: a text set on an object that never loaded one (or whose
  // load failed) stays unsaveable. A loaded one sends the new block, all of
  // it and no more, whatever size the host's record had.
  const bool loaded = GetLoadedSize() > 0;
  const char* bytes = text->GetCString();
  const auto size = static_cast<std::int32_t>(std::strlen(bytes) + 1);
  void* block = _NewTextBlock(size);
  std::memcpy(block, bytes, static_cast<std::size_t>(size));
  _SetLoadedSize(loaded ? size : 0);
}

FCString* FCRawText::CreateString() {
  auto* string = new FCString;
  string->SetCString("");
  const auto* bytes = static_cast<const char*>(_GetDataPtr());
  if (bytes != nullptr && DataSize() > 0) {
    // Host text is read up to its NUL, and never past the bytes delivered,
    // even when the record carries no NUL.
    const auto held = static_cast<std::size_t>(GetLoadedSize() > 0 ? GetLoadedSize() : 0);
    const void* end = std::memchr(bytes, '\0', held);
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) : held;
    string->SetCString(std::string(bytes, length).c_str());
  }
  return string;
}

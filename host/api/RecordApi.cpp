// The document's data records through the host's record functions. Every
// call is logged with the version it carried (Session::RecordCalls).
//
// A load copies at most the buffer's capacity and leaves the number of bytes
// delivered in the size word; a load with no buffer or a capacity of 0 asks
// only for the record's size. Next and previous move the key only.
//
// The staff settings in force (SOSC) are kept only where they change; a load
// names any point of a staff (staff, measure, position) and gets the settings
// of the last change at or before it on that staff, the key left as given.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/api/HostApi.h"
#include "host/document/Session.h"
#include "interface/RecordTags.h"

namespace host::api {
namespace {

RecordKey ReadKey(const void* key) {
  RecordKey copy{};
  std::memcpy(copy.data(), key, copy.size());
  return copy;
}

void WriteKey(void* key, const RecordKey& value) { std::memcpy(key, value.data(), value.size()); }

std::string Bytes(const void* buffer, std::int32_t size) {
  return std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(size));
}

// The open document's records, after logging the call; null when no
// document is open or the call has no key.
RecordStore* Store(const char* function, std::uint32_t tag, const void* key, std::int32_t size,
                   std::uint32_t version) {
  Session& session = Session::Current();
  session.LogRecordCall({function, tag, key != nullptr ? ReadKey(key) : RecordKey{}, size, version});
  if (!session.HasDocument() || key == nullptr) return nullptr;
  return &session.document().Records();
}

// Tuplet definitions are not stored records but the tuplet records of the
// cell that holds their entry (Document::FindTupletDefinition and friends);
// frames lent meanwhile are kept in step. Next and previous do not step
// through them.
constexpr std::uint32_t kTupletTag = quavix::tag::kTupletDetail;

std::uint32_t TupletEntry(const RecordKey& key) { return KeyUnsigned32(key, 0); }
int TupletIncident(const RecordKey& key) { return static_cast<std::int16_t>(KeyUnsigned16(key, 4)); }

std::int32_t LoadTuplet(const RecordKey& key, void* buffer, std::int32_t* size) {
  const EDTTuplet2005* definition =
      Session::Current().document().FindTupletDefinition(TupletEntry(key), TupletIncident(key));
  if (definition == nullptr) return 0;
  const auto length = static_cast<std::int32_t>(sizeof *definition);
  if (buffer == nullptr || *size <= 0) {
    *size = length;
    return 1;
  }
  *size = std::min(*size, length);
  std::memcpy(buffer, definition, static_cast<std::size_t>(*size));
  return 1;
}

// A definition is written whole: any other size is refused.
bool ReadDefinition(const void* buffer, std::int32_t size, EDTTuplet2005& definition) {
  if (buffer == nullptr || size != static_cast<std::int32_t>(sizeof definition)) return false;
  std::memcpy(&definition, buffer, sizeof definition);
  return true;
}

std::int32_t SaveTuplet(const RecordKey& key, const void* buffer, std::int32_t size) {
  EDTTuplet2005 definition;
  Session& session = Session::Current();
  if (!ReadDefinition(buffer, size, definition) ||
      !session.document().ReplaceTupletDefinition(TupletEntry(key), TupletIncident(key), definition))
    return 0;
  session.SyncLentTuplets(TupletEntry(key));
  return 1;
}

std::int32_t CreateTuplet(void* key, const void* buffer, std::int32_t size) {
  RecordKey assigned = ReadKey(key);
  EDTTuplet2005 definition;
  Session& session = Session::Current();
  if (!ReadDefinition(buffer, size, definition)) return 0;
  const int incident = session.document().AddTupletDefinition(TupletEntry(assigned), definition);
  if (incident < 0) return 0;
  SetKeyUnsigned16(assigned, 4, static_cast<std::uint16_t>(incident));
  WriteKey(key, assigned);
  session.SyncLentTuplets(TupletEntry(assigned));
  return 1;
}

std::int32_t DeleteTuplet(const RecordKey& key) {
  Session& session = Session::Current();
  if (!session.document().EraseTupletDefinition(TupletEntry(key), TupletIncident(key))) return 0;
  session.SyncLentTuplets(TupletEntry(key));
  return 1;
}

}  // namespace

std::int32_t QXAPI LoadEData(std::uint32_t tag, void* key, void* buffer, std::int32_t* size,
                             std::uint32_t version) {
  RecordStore* store = Store("LoadEData", tag, key, size != nullptr ? *size : 0, version);
  if (store == nullptr || size == nullptr) return 0;
  if (tag == kTupletTag) return LoadTuplet(ReadKey(key), buffer, size);
  // A staff point answers for the music after it, up to the next one.
  const std::string* body = store->FamilyOf(tag) == RecordFamily::kStaffPoint
                                ? store->FindAtOrBefore(tag, ReadKey(key))
                                : store->Find(tag, ReadKey(key));
  if (body == nullptr) return 0;
  const auto length = static_cast<std::int32_t>(body->size());
  if (buffer == nullptr || *size <= 0) {
    *size = length;
    return 1;
  }
  const std::int32_t delivered = std::min(*size, length);
  std::memcpy(buffer, body->data(), static_cast<std::size_t>(delivered));
  *size = delivered;
  return 1;
}

std::int32_t QXAPI SaveEData(std::uint32_t tag, void* key, void* buffer, std::int32_t size,
                             std::uint32_t version) {
  RecordStore* store = Store("SaveEData", tag, key, size, version);
  if (store == nullptr || size < 0 || (buffer == nullptr && size > 0)) return 0;
  if (tag == kTupletTag) return SaveTuplet(ReadKey(key), buffer, size);
  return store->Replace(tag, ReadKey(key), Bytes(buffer, size)) ? 1 : 0;
}

std::int32_t QXAPI CreateEData(std::uint32_t tag, void* key, void* buffer, std::int32_t size,
                               std::uint32_t version) {
  RecordStore* store = Store("CreateEData", tag, key, size, version);
  if (store == nullptr || size < 0 || (buffer == nullptr && size > 0)) return 0;
  if (tag == kTupletTag) return CreateTuplet(key, buffer, size);
  RecordKey assigned = ReadKey(key);
  if (!store->Create(tag, assigned, Bytes(buffer, size))) return 0;
  WriteKey(key, assigned);
  return 1;
}

std::int32_t QXAPI DeleteEData(std::uint32_t tag, void* key, std::uint32_t version) {
  RecordStore* store = Store("DeleteEData", tag, key, 0, version);
  if (store != nullptr && tag == kTupletTag) return DeleteTuplet(ReadKey(key));
  return store != nullptr && store->Erase(tag, ReadKey(key)) ? 1 : 0;
}

std::int32_t QXAPI NextEData(std::uint32_t tag, void* key, void* /*buffer*/, std::int32_t size,
                             std::uint32_t version) {
  RecordStore* store = Store("NextEData", tag, key, size, version);
  if (store == nullptr) return 0;
  RecordKey moved = ReadKey(key);
  if (!store->Next(tag, moved)) return 0;
  WriteKey(key, moved);
  return 1;
}

std::int32_t QXAPI PreviousEData(std::uint32_t tag, void* key, void* /*buffer*/, std::int32_t size,
                                 std::uint32_t version) {
  RecordStore* store = Store("PreviousEData", tag, key, size, version);
  if (store == nullptr) return 0;
  RecordKey moved = ReadKey(key);
  if (!store->Previous(tag, moved)) return 0;
  WriteKey(key, moved);
  return 1;
}

}  // namespace host::api

// Page layout. This host lays nothing out: its pages and systems are those
// the document was read with (the page records, SOPG), so an update changes
// nothing and only answers whether the pages it names exist.
#include "host/api/ArgumentWords.h"
#include "host/api/HostApi.h"
#include "host/document/Session.h"
#include "interface/RecordTags.h"

namespace host::api {

// The page is the first page to update; a flag of 0 updates from it to the
// last page, any other flag that page only. The result is the number of pages
// updated: 0 without an open document or when the page does not exist.
std::int32_t QXAPI UpdateLayout(std::int32_t page, std::int32_t onlyThisPage, std::uint32_t) {
  const Session& session = Session::Current();
  const int first = Signed16(page);
  if (!session.HasDocument() || first < 1) return 0;
  const RecordStore& records = session.document().Records();
  RecordKey key = NumberedKey(static_cast<std::uint16_t>(first));
  if (records.Find(quavix::tag::kPage, key) == nullptr) return 0;
  if (Signed16(onlyThisPage) != 0) return 1;
  std::int32_t pages = 1;
  while (records.Next(quavix::tag::kPage, key)) ++pages;
  return pages;
}

}  // namespace host::api

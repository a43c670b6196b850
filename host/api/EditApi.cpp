// Host edits are transactions on the open document (Session::StartEdit and
// friends); mass edits are counted.
#include "host/api/HostApi.h"
#include "host/document/Session.h"

namespace host::api {

std::int32_t QXAPI StartQuavixEdit(std::int32_t /*value*/, std::uint32_t) {
  Session::Current().StartEdit();
  return 1;
}

std::int32_t QXAPI EndQuavixEdit(std::uint32_t) { return Session::Current().EndEdit() ? 1 : 0; }

void QXAPI CancelQuavixEdit(std::uint32_t) { Session::Current().CancelEdit(); }

std::int32_t QXAPI StartMassEdit(std::int32_t /*first*/, std::int32_t /*second*/, std::uint32_t) {
  Session::Current().StartMassEdit();
  return 1;
}

std::int32_t QXAPI EndMassEdit(std::int32_t /*value*/, std::int32_t /*flag*/, std::uint32_t) {
  return Session::Current().EndMassEdit() ? 1 : 0;
}

}  // namespace host::api

// The edit wrappers. Each counter changes before the host function is bound,
// so the count holds whether or not the host has the function and whatever
// it answers.
#include "pdk/edits/HostEdits.h"

#include "pdk/binding/HostBinding.h"
#include "pdk/binding/HostFunctions.h"

using pdk::binding::HostCall;
using pdk::binding::HostFn;

std::int32_t QuavixEditDepth = 0;
std::int32_t MassEditDepth = 0;

// Every start reaches the host: nested edits are nested host edits.
QxLong QXAPI FX_StartQuavixEdit(QxLong value, QxULong version) {
  ++QuavixEditDepth;
  return HostCall<HostFn::StartQuavixEdit>::Invoke(version, value);
}

// Without an open edit there is nothing to end: success, and the host is not
// even looked up.
short QXAPI FX_EndQuavixEdit(QxULong version) {
  if (QuavixEditDepth <= 0) return 1;
  --QuavixEditDepth;
  return HostCall<HostFn::EndQuavixEdit>::Invoke(version);
}

void QXAPI FX_CancelQuavixEdit(QxULong version) {
  if (QuavixEditDepth <= 0) return;
  --QuavixEditDepth;
  HostCall<HostFn::CancelQuavixEdit>::Invoke(version);
}

// Mass edits are only counted: an unbalanced end still reaches the host.
QxLong QXAPI FX_StartMassEdit(QxLong first, QxLong second, QxULong version) {
  ++MassEditDepth;
  return HostCall<HostFn::StartMassEdit>::Invoke(version, first, second);
}

QxLong QXAPI FX_EndMassEdit(QxLong value, short flag, QxULong version) {
  --MassEditDepth;
  return HostCall<HostFn::EndMassEdit>::Invoke(version, value, flag);
}

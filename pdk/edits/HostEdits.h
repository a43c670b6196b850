// Host edits and mass edits: the wrappers keep count of what is open, so that
// an end or cancel of a host edit that was never started stays in the module.
#pragma once

#include <cstdint>

// Host edits started and not yet ended or cancelled. 0 at load; never below
// 0 through the wrappers, and never reset by the module.
extern std::int32_t QuavixEditDepth;

// Mass edits started minus mass edits ended; unbalanced ends drive it below
// 0. Nothing in the module reads it.
extern std::int32_t MassEditDepth;

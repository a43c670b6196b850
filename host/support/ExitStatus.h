// How quavix-host ends: one status for every command, so that a script can
// tell bad input from a broken plug-in whichever command it ran.
#pragma once

namespace host::support {

enum ExitStatus : int {
  kExitSuccess = 0,
  // validate: a test of the plug-in failed.
  kExitTestFailed = 1,
  // Bad usage, input that cannot be read or is refused, an output that
  // cannot be written, or any other trouble of the host's own.
  kExitFailure = 2,
  // The plug-in's fault: its module cannot be found or loaded, lacks an
  // entry point, or broke the host's contract.
  kExitPlugin = 3,
};

}  // namespace host::support

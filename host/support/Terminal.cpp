/*
 * Reports whether standard error, file descriptor 2, is a terminal, on Windows and elsewhere.
 */
#include "host/support/Terminal.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host::support {

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
  return ::_isatty(2) != 0;
#else
  return ::isatty(2) != 0;
#endif
}

}  // namespace host::support

// A progress line on a terminal: shown only where a person watches standard
// error, and taken off before anything else is printed there.
#pragma once

namespace host::support {

// Whether standard error is a terminal.
bool StandardErrorIsTerminal();

// Takes the progress line off the terminal. Windows consoles need not know
// the erase sequence: there the line is blanked.
#if defined(_WIN32)
inline constexpr const char* kClearLine =
    "\r                                                                              \r";
#else
inline constexpr const char* kClearLine = "\r\033[K";
#endif

}  // namespace host::support

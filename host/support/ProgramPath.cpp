/*
 * Finds the running program's file: on Windows from GetModuleFileNameW, elsewhere by reading the
 * /proc/self/exe link; an empty path when either fails.
 */
#include "host/support/ProgramPath.h"

#include <iterator>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host::support {

std::filesystem::path ProgramPath() {
#if defined(_WIN32)
  wchar_t buffer[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  // A length equal to the buffer size means the name was cut off, so it counts as failure.
  if (length == 0 || length >= std::size(buffer)) return {};
  return std::filesystem::path(std::wstring(buffer, length));
#else
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program;
#endif
}

}  // namespace host::support

// The file of the running program, for what is installed beside it.
#pragma once

#include <filesystem>

namespace host::support {

// Its absolute path; empty when the system does not say.
std::filesystem::path ProgramPath();

}  // namespace host::support

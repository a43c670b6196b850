// How the host reads a file the user names: the whole of it, and only a file
// that can be read whole.
#pragma once

#include <string>

namespace host::support {

// The content of the file at `path`; "-" reads standard input to its end.
// Only a regular file (or a link to one) is read: a folder, FIFO, device or
// socket is refused at once, without opening it or waiting on it. Throws
// FileError naming the path.
std::string ReadInputFile(const std::string& path);

}  // namespace host::support

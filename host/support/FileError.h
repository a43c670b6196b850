// A file the host cannot read or write, or will not. The message names the
// file and says why: "out/score.musicxml: cannot write the file: No space
// left on device".
#pragma once

#include <stdexcept>
#include <string>

namespace host::support {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& name, const std::string& problem)
      : std::runtime_error(name + ": " + problem) {}
};

}  // namespace host::support

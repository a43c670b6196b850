// How the host reads a file the user names: the whole of it, and only a file
// that can be read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::support {

// The content of the file at `path`; "-" reads standard input to its end.
// Only a regular file (or a link to one) is read: a folder, FIFO, device or
// socket is refused at once, without opening it or waiting on it. Throws
// FileError naming the path.
std::string ReadInputFile(const std::string& path);

// A file the user named, held open after it was read, so that its bytes can
// be read again where they are needed instead of kept in memory. Read again,
// they are the bytes read first only if nobody has written to the file in
// between, which `Unchanged` tells; a file replaced under its name (renamed
// over, as editors save) is no concern, as the open file stays the old one.
class InputFile {
 public:
  // Opens `path` as ReadInputFile does, refusing what it refuses; "-" is
  // standard input, which can be read only once. Throws FileError.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Path() const { return path_; }
  // The whole file, once.
  std::string ReadAll();
  // Whether ReadAt can read it again: a regular file, not standard input.
  bool CanReadAgain() const { return regular_; }
  // `size` bytes from `offset`, read again. Throws FileError when the file
  // no longer holds them or cannot be read.
  void ReadAt(std::size_t offset, char* into, std::size_t size) const;
  // Whether the file still has the size and modification time it had once
  // ReadAll had read it.
  bool Unchanged() const;

 private:
  struct Stamp {
    std::int64_t size = -1;
    std::int64_t modified = 0;  // in the system's finest unit
    bool operator==(const Stamp&) const = default;
  };
  Stamp Now() const;

  std::string path_;
  int fd_ = -1;
  bool regular_ = false;
  std::size_t sizeWhenOpened_ = 0;
  Stamp read_;
};

}  // namespace host::support

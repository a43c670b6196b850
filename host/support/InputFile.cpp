#include "host/support/InputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/support/FileError.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host::support {

namespace {

constexpr const char* kStandardInputName = "standard input";

[[noreturn]] void Refuse(const std::string& path, const char* what) {
  throw FileError(path, std::string("is ") + what +
                            ", not a file; only regular files (and - for standard input) are read");
}

#if defined(_WIN32)
void RefuseUnlessRegular(const std::string& path, int mode) {
  if ((mode & _S_IFMT) == _S_IFREG) return;
  if ((mode & _S_IFMT) == _S_IFDIR) Refuse(path, "a folder");
  if ((mode & _S_IFMT) == _S_IFCHR) Refuse(path, "a device");
  Refuse(path, "not a regular file");
}

int OpenForReading(const std::string& path, std::size_t& size) {
  struct _stat64 status;
  const std::filesystem::path native(path);
  if (_wstat64(native.c_str(), &status) != 0) {
    throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  }
  RefuseUnlessRegular(path, status.st_mode);
  const int fd = _wopen(native.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  size = static_cast<std::size_t>(status.st_size);
  return fd;
}

int ReadSome(int fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}
void Close(int fd) { _close(fd); }
int StandardInput() {
  _setmode(0, _O_BINARY);
  return 0;
}
#else
void RefuseUnlessRegular(const std::string& path, mode_t mode) {
  if (S_ISREG(mode)) return;
  if (S_ISDIR(mode)) Refuse(path, "a folder");
  if (S_ISFIFO(mode)) Refuse(path, "a FIFO (a named pipe)");
  if (S_ISCHR(mode)) Refuse(path, "a character device");
  if (S_ISBLK(mode)) Refuse(path, "a block device");
  if (S_ISSOCK(mode)) Refuse(path, "a socket");
  Refuse(path, "not a regular file");
}

int OpenForReading(const std::string& path, std::size_t& size) {
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  }
  RefuseUnlessRegular(path, status.st_mode);
  // Non-blocking, and looked at again once open, in case the path was
  // replaced by something else in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    RefuseUnlessRegular(path, status.st_mode);
  }
  size = static_cast<std::size_t>(status.st_size);
  return fd;
}

int ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t read = ::read(fd, buffer, size);
    if (read >= 0 || errno != EINTR) return static_cast<int>(read);
  }
}
void Close(int fd) { ::close(fd); }
int StandardInput() { return 0; }
#endif

// Everything up to the end of the file. The size the file had when it was
// opened only sizes the buffer: the file can change while it is read.
std::string ReadToEnd(int fd, const std::string& name, std::size_t expected) {
  std::string bytes;
  bytes.resize(expected + 1);  // room to see the end without growing
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() < 65536 ? 65536 : bytes.size() * 2);
    const std::size_t room = bytes.size() - used;
    const int read = ReadSome(fd, bytes.data() + used, room < (1u << 30) ? room : (1u << 30));
    if (read < 0) throw FileError(name, std::string("cannot read the file: ") + std::strerror(errno));
    if (read == 0) break;
    used += static_cast<std::size_t>(read);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::string ReadInputFile(const std::string& path) {
  if (path == "-") return ReadToEnd(StandardInput(), kStandardInputName, 0);
  if (path.empty()) throw FileError("\"\"", "an empty name names no file");
  std::size_t size = 0;
  const int fd = OpenForReading(path, size);
  try {
    std::string bytes = ReadToEnd(fd, path, size);
    Close(fd);
    return bytes;
  } catch (...) {
    Close(fd);
    throw;
  }
}

}  // namespace host::support

/*
 * Opens a file the user names only once it is known to be a regular file, keeps the descriptor
 * open, and reads it whole or again at given offsets. The constructor takes descriptor 0 for "-"
 * or opens the path through the platform's OpenForReading. ReadAll drains the descriptor through
 * ReadToEnd, then records the file's size and modification time. ReadAt reads again at an offset
 * without moving the descriptor's position, and Unchanged compares the current size and time with
 * those ReadAll recorded. Each platform supplies its own helpers with the same signatures.
 */
#include "host/support/InputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/support/FileError.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host::support {

namespace {

constexpr const char* kStandardInputName = "standard input";

// The message reads, for a folder, "path: is a folder, not a file; only regular files (and - for
// standard input) are read".
[[noreturn]] void Refuse(const std::string& path, const char* what) {
  throw FileError(path, std::string("is ") + what +
                            ", not a file; only regular files (and - for standard input) are read");
}

#if defined(_WIN32)
// Only folders and character devices get their own wording here; every other kind is reported as
// "not a regular file".
void RefuseUnlessRegular(const std::string& path, int mode) {
  if ((mode & _S_IFMT) == _S_IFREG) return;
  if ((mode & _S_IFMT) == _S_IFDIR) Refuse(path, "a folder");
  if ((mode & _S_IFMT) == _S_IFCHR) Refuse(path, "a device");
  Refuse(path, "not a regular file");
}

int OpenForReading(const std::string& path, std::size_t& size) {
  struct _stat64 status;
  const std::filesystem::path native(path);
  // The wide-character call is given the path's native form.
  if (_wstat64(native.c_str(), &status) != 0) {
    throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  }
  RefuseUnlessRegular(path, status.st_mode);
  // Shared for deleting too: the file stays open to be read again, and the
  // output may be renamed over it (--in-place) while it is.
  const HANDLE handle =
      CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // _open_osfhandle wraps the handle in a C descriptor, so that the rest of the code reads through
  // _read; if that fails, the handle is closed below.
  int fd = handle != INVALID_HANDLE_VALUE
               ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY)
               : -1;
  if (fd < 0 && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  // The C library's open says why in its own words.
  if (fd < 0) fd = _wopen(native.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  // The size from before opening only sizes ReadToEnd's buffer.
  size = static_cast<std::size_t>(status.st_size);
  return fd;
}

int ReadSome(int fd, char* buffer, std::size_t size) {
  // _read takes an unsigned count and returns an int, so each call asks for at most 1 GiB (1 <<
  // 30).
  return _read(fd, buffer, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}
void Close(int fd) { _close(fd); }
// Reads at an offset; the descriptor's position is nobody else's.
long long ReadSomeAt(int fd, char* buffer, std::size_t size, std::size_t offset) {
  if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  return _read(fd, buffer, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}
// When fstat fails, the outputs keep whatever the caller put there; Now starts with size -1.
void StampOf(int fd, std::int64_t& size, std::int64_t& modified) {
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0) return;
  size = status.st_size;
  modified = status.st_mtime;
}
int StandardInput() {
  // Binary mode keeps the C library from translating line ends in what is read.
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
    // Calls interrupted by a signal are retried; any other error returns -1 with errno left for
    // the caller. The caller caps the size at 1 GiB, so the count fits an int.
    if (read >= 0 || errno != EINTR) return static_cast<int>(read);
  }
}
void Close(int fd) { ::close(fd); }
long long ReadSomeAt(int fd, char* buffer, std::size_t size, std::size_t offset) {
  for (;;) {
    // pread leaves the file position alone, so ReadAt does not disturb the sequential reads of
    // ReadAll.
    const ssize_t read = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (read >= 0 || errno != EINTR) return read;
  }
}
void StampOf(int fd, std::int64_t& size, std::int64_t& modified) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return;
  size = status.st_size;
  // Nanoseconds since the epoch: tv_sec 2 and tv_nsec 5 give 2000000005.
  modified = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
}
// Descriptor 0 is used as it is; the destructor never closes it, because regular_ stays false.
int StandardInput() { return 0; }
#endif

// Everything up to the end of the file. The size the file had when it was
// opened only sizes the buffer: the file can change while it is read.
std::string ReadToEnd(int fd, const std::string& name, std::size_t expected) {
  std::string bytes;
  // Example: for a 1000-byte file the buffer holds 1001 bytes, so the first read returns 1000 and
  // the second returns 0, with no growth. Standard input has expected 0 and grows to 64 KiB after
  // its first byte, then doubles.
  bytes.resize(expected + 1);  // room to see the end without growing
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() < 65536 ? 65536 : bytes.size() * 2);
    const std::size_t room = bytes.size() - used;
    const int read = ReadSome(fd, bytes.data() + used, room < (1u << 30) ? room : (1u << 30));
    if (read < 0) throw FileError(name, std::string("cannot read the file: ") + std::strerror(errno));
    // A read of 0 bytes is the end of the file.
    if (read == 0) break;
    used += static_cast<std::size_t>(read);
  }
  // The buffer is trimmed to the bytes actually read.
  bytes.resize(used);
  return bytes;
}

}  // namespace

// The temporary InputFile closes its descriptor once the bytes are returned.
std::string ReadInputFile(const std::string& path) { return InputFile(path).ReadAll(); }

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = StandardInput();
    return;
  }
  // Checked after "-", so only a truly empty argument gets here; the message reads "\"\": an empty
  // name names no file".
  if (path.empty()) throw FileError("\"\"", "an empty name names no file");
  fd_ = OpenForReading(path, sizeWhenOpened_);
  regular_ = true;
}

InputFile::~InputFile() {
  if (regular_) Close(fd_);
}

std::string InputFile::ReadAll() {
  std::string bytes = ReadToEnd(fd_, regular_ ? path_ : kStandardInputName, sizeWhenOpened_);
  // The stamp is taken after reading, so Unchanged measures from the moment the content was
  // complete.
  if (regular_) read_ = Now();
  return bytes;
}

void InputFile::ReadAt(std::size_t offset, char* into, std::size_t size) const {
  if (!regular_) throw FileError(kStandardInputName, "cannot be read again");
  while (size > 0) {
    const long long read = ReadSomeAt(fd_, into, size, offset);
    if (read < 0) throw FileError(path_, std::string("cannot read the file: ") + std::strerror(errno));
    // Reaching the end before `size` bytes were read means the file shrank after it was opened.
    if (read == 0) throw FileError(path_, "the file was cut short while it was in use");
    into += read;
    offset += static_cast<std::size_t>(read);
    size -= static_cast<std::size_t>(read);
  }
}

bool InputFile::Unchanged() const { return regular_ && Now() == read_; }

InputFile::Stamp InputFile::Now() const {
  Stamp stamp;
  StampOf(fd_, stamp.size, stamp.modified);
  return stamp;
}

}  // namespace host::support

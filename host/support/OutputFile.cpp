/*
 * Writes outputs so that each one lands whole or leaves its place as it was. Look and
 * ResolveOutputFile classify a place first. Regular files and folders are staged under random
 * names beside their place through MakeBeside, which registers each path for removal on a signal
 * before it exists. Devices, FIFOs and standard output are buffered in memory as Streams.
 * OutputSet refuses a place named twice or lying inside a folder it writes; Commit writes the
 * streams, then renames staged items into place, moving earlier contents aside so a failed rename
 * can put back every item already installed.
 */
#include "host/support/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "host/support/FileError.h"
#include "host/support/InputFile.h"
#include "host/support/SignalCleanup.h"

#if defined(_WIN32)
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host::support {

namespace fs = std::filesystem;

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// The platform's calls, each answering 0 or a file descriptor, or -1 with
// errno set.
#if defined(_WIN32)
// Windows has no execute permission to give.
int OpenNew(const fs::path& path, bool /*executable*/) {
  // _O_EXCL makes the open fail with EEXIST when the name is taken, which MakeBeside takes as a
  // sign to try another name; _O_NOINHERIT keeps child processes from inheriting the descriptor.
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}
int OpenExisting(const fs::path& path) { return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT); }
int MakeFolder(const fs::path& path) { return _wmkdir(path.c_str()); }
int WriteSome(int fd, const char* data, std::size_t size) {
  // Each call writes at most 1 GiB, so the count fits both the unsigned parameter and the int
  // result; WriteAll loops for the rest.
  return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int Sync(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
int RenameOnto(const fs::path& from, const fs::path& to) {
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite a file at the target, as the POSIX rename
  // does, and MOVEFILE_WRITE_THROUGH returns only once the move is flushed.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  // Callers build messages from errno, so a Windows error is mapped to EACCES for access denial
  // and to EIO for any other failure.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return -1;
}
int ProcessId() { return _getpid(); }
int StandardOutput() {
  // Binary mode keeps the C runtime from turning each "\n" into "\r\n" on standard output.
  _setmode(1, _O_BINARY);
  return 1;
}
#else
// The permissions as the umask leaves them.
int OpenNew(const fs::path& path, bool executable) {
  // O_EXCL refuses an existing name with EEXIST; the mode 0777 or 0666 is reduced by the umask.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, executable ? 0777 : 0666);
}
int OpenExisting(const fs::path& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); }
// Like OpenNew, it answers -1 with EEXIST for a taken name, so it can serve as MakeBeside's maker
// directly.
int MakeFolder(const fs::path& path) { return ::mkdir(path.c_str(), 0777); }
int WriteSome(int fd, const char* data, std::size_t size) {
  for (;;) {
    // A write interrupted by a signal (EINTR) is retried; a count of at most 1 GiB per call keeps
    // the result within int.
    const ssize_t written = ::write(fd, data, std::min<std::size_t>(size, 1u << 30));
    if (written >= 0 || errno != EINTR) return static_cast<int>(written);
  }
}
int Sync(int fd) {
  // Some file systems cannot sync, and say so; that is no write error.
  if (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return -1;
}
int CloseFile(int fd) { return ::close(fd); }
// On POSIX, rename replaces an existing file at `to` in one step.
int RenameOnto(const fs::path& from, const fs::path& to) { return std::rename(from.c_str(), to.c_str()); }
int ProcessId() { return static_cast<int>(::getpid()); }
int StandardOutput() { return 1; }
#endif

// Writes all the bytes; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view bytes) {
  // A write may take fewer bytes than asked, so this loops: 3 GiB, for example, takes at least
  // three calls of 1 GiB each.
  while (!bytes.empty()) {
    const int written = WriteSome(fd, bytes.data(), bytes.size());
    if (written <= 0) {
      // A write that takes zero bytes sets no errno, so EIO is set to give callers an error text.
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A short name no other file beside it has: a place whose own name is as
// long as a file name may be still gets a temporary.
fs::path UniqueNameBeside(const fs::path& place) {
  // thread_local gives each thread its own generator, seeded once on first use; the seed mixes
  // random_device, the clock and the process id, so that processes started together draw different
  // names.
  thread_local std::mt19937_64 generator([] {
    std::random_device device;
    const auto clock =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (std::uint64_t{device()} << 32) ^ device() ^ clock ^ static_cast<std::uint64_t>(ProcessId());
  }());
  constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".quavix-";
  // sizeof counts the terminating null, so the - 1 leaves 36 characters to pick from.
  for (int i = 0; i < 8; ++i) name += kAlphabet[generator() % (sizeof kAlphabet - 1)];
  const fs::path folder = place.parent_path();
  // A bare name such as "out.txt" has an empty parent, so the temporary is also a bare name, in
  // the current folder like its place.
  return folder.empty() ? fs::path(name) : folder / name;
}

// Makes something new under a unique name beside `place`: `make(path)`
// answers 0 or a descriptor, or -1 with errno set (EEXIST: try another).
template <typename Make>
std::pair<fs::path, int> MakeBeside(const fs::path& place, const std::string& name, Make make) {
  // Only EEXIST leads to another try with a fresh name; every other error throws at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = UniqueNameBeside(place);
    SignalsHeld held;  // registered before it exists, so never left behind
    RemoveOnSignal(path);
    const int made = make(path);
    if (made >= 0) return {path, made};
    const int error = errno;
    // Nothing was made, so the registration is withdrawn before either retrying or throwing.
    DontRemoveOnSignal(path);
    if (error == EEXIST) continue;
    // ENOENT here means the folder that should hold the place is absent; a bare name reports ".".
    if (error == ENOENT) {
      const fs::path folder = place.parent_path();
      throw FileError(name, "cannot write it: the folder " +
                                (folder.empty() ? std::string(".") : folder.string()) + " does not exist");
    }
    throw FileError(name, "cannot write it: " + ErrorText(error));
  }
  throw FileError(name, "cannot write it: no unused temporary name beside it");
}

// How Look classifies a place: kWriteThrough for character devices and FIFOs, kDanglingLink for a
// link whose target does not exist.
enum class Kind { kNone, kRegular, kFolder, kWriteThrough, kOther, kDanglingLink };

struct Found {
  Kind kind = Kind::kNone;
  std::string what;  // for a refusal: "a folder", "a socket"
};

#if defined(_WIN32)
Found Look(const std::string& name) {
  std::error_code error;
  // fs::status follows links, so a link to a regular file is reported as kRegular.
  const fs::file_status status = fs::status(fs::path(name), error);
  // A missing target may still be a link with nothing at its end; only symlink_status can tell
  // that apart from a name with nothing at all.
  if (status.type() == fs::file_type::not_found) {
    const fs::file_status link = fs::symlink_status(fs::path(name), error);
    return link.type() == fs::file_type::symlink ? Found{Kind::kDanglingLink, "a link to nothing"} : Found{};
  }
  // Checked only after the not_found case, because a missing path also sets the error code.
  if (error) throw FileError(name, "cannot write it: " + error.message());
  switch (status.type()) {
    case fs::file_type::regular:
      return {Kind::kRegular, ""};
    case fs::file_type::directory:
      return {Kind::kFolder, "a folder"};
    case fs::file_type::character:
    case fs::file_type::fifo:
      return {Kind::kWriteThrough, ""};
    default:
      return {Kind::kOther, "not a regular file"};
  }
}
#else
Found Look(const std::string& name) {
  struct stat status {};
  // stat follows links; when it reports ENOENT but lstat succeeds, the name itself is a link to
  // nothing.
  if (::stat(name.c_str(), &status) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && ::lstat(name.c_str(), &link) == 0)
      return {Kind::kDanglingLink, "a link to nothing"};
    if (error == ENOENT) return {};
    throw FileError(name, "cannot write it: " + ErrorText(error));
  }
  if (S_ISREG(status.st_mode)) return {Kind::kRegular, ""};
  if (S_ISDIR(status.st_mode)) return {Kind::kFolder, "a folder"};
  if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return {Kind::kWriteThrough, ""};
  if (S_ISSOCK(status.st_mode)) return {Kind::kOther, "a socket"};
  if (S_ISBLK(status.st_mode)) return {Kind::kOther, "a block device"};
  return {Kind::kOther, "not a regular file"};
}
#endif

// Example: Refuse("out", "a folder", kFileTargets) throws "cannot write it: it is a folder (the
// host writes ...)".
[[noreturn]] void Refuse(const std::string& name, const std::string& what, const char* allowed) {
  throw FileError(name, "cannot write it: it is " + what + " (" + allowed + ")");
}

constexpr const char* kFileTargets =
    "the host writes a regular file, a character device, a FIFO or - for standard output";

// Where a path is, for telling whether two outputs meet.
fs::path Place(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return path.lexically_normal();
  // weakly_canonical resolves links and ".." for the part of the path that exists and normalizes
  // the rest, so "./sub/../out.txt" and "out.txt" give the same place.
  const fs::path canonical = fs::weakly_canonical(absolute, error);
  // When either filesystem call fails, a lexical normalization is used instead.
  return error ? absolute.lexically_normal() : canonical;
}

// While it lives, a reader that goes away makes a write fail with EPIPE, a
// message and an exit status, rather than end the program on SIGPIPE.
class BrokenPipeAsError {
 public:
#if defined(_WIN32)
  BrokenPipeAsError() = default;
#else
  // SIGPIPE is ignored, and the earlier disposition saved; saved_ is set only when sigaction
  // succeeded, so the destructor restores only what it replaced.
  BrokenPipeAsError() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved_ = ::sigaction(SIGPIPE, &ignore, &previous_) == 0;
  }
  ~BrokenPipeAsError() {
    if (saved_) ::sigaction(SIGPIPE, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ {};
  bool saved_ = false;
#endif
};

// Errors are ignored: it runs in cleanup and undo paths, where there is no caller to report a
// failure to.
void RemoveTree(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

OutputTarget ResolveOutputFile(const std::string& name) {
  if (name == "-") return {OutputTarget::Kind::kStandardOutput, {}, name};
  // The message shows the name as "\"\"", since an empty name would print as nothing.
  if (name.empty()) throw FileError("\"\"", "an empty name names no file");
  const Found found = Look(name);
  switch (found.kind) {
    case Kind::kNone:
      return {OutputTarget::Kind::kReplace, fs::path(name), name};
    case Kind::kRegular: {
      // Through links: the file they name is replaced, beside itself.
      std::error_code error;
      const fs::path real = fs::canonical(fs::path(name), error);
      // If canonical fails, the name as given is used.
      return {OutputTarget::Kind::kReplace, error ? fs::path(name) : real, name};
    }
    case Kind::kWriteThrough:
      return {OutputTarget::Kind::kWriteThrough, fs::path(name), name};
    default:
      // A folder, a dangling link and any other kind are refused; Refuse never returns, so nothing
      // follows the switch.
      Refuse(name, found.what, kFileTargets);
  }
}

// --- TemporaryFile ---

TemporaryFile::TemporaryFile(fs::path path, std::string name, int fd)
    : path_(std::move(path)), name_(std::move(name)), fd_(fd) {}

// The moved-from object is left with an empty path and fd -1, so its destructor removes and closes
// nothing.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)) {}

// Discard drops this object's own temporary before it takes the other's; the self check keeps a
// self-move from deleting its own file.
TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::exchange(other.path_, {});
    name_ = std::move(other.name_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { Discard(); }

TemporaryFile TemporaryFile::Create(const fs::path& target, const std::string& name) {
  // A temporary file is never made executable; the lambda adapts OpenNew to MakeBeside's
  // one-argument maker.
  auto [path, fd] = MakeBeside(target, name, [](const fs::path& file) { return OpenNew(file, false); });
  return TemporaryFile(std::move(path), name, fd);
}

void TemporaryFile::Write(std::string_view bytes) {
  if (fd_ < 0 || !WriteAll(fd_, bytes)) throw FileError(name_, "cannot write the file: " + ErrorText(errno));
}

void TemporaryFile::TakePermissionsOf(const fs::path& existing) {
  std::error_code error;
  const fs::perms perms = fs::status(existing, error).permissions();
  // Only the permission bits within perms::all (0777) are copied, not set-uid, set-gid or sticky;
  // on any error the file keeps the permissions the umask gave it.
  if (!error && perms != fs::perms::unknown) fs::permissions(path_, perms & fs::perms::all, error);
}

void TemporaryFile::Close() {
  if (fd_ < 0) return;
  // fd_ is cleared before syncing, so a throw here leaves Discard no descriptor to close a second
  // time.
  const int fd = std::exchange(fd_, -1);
  const bool synced = Sync(fd) == 0;
  // The sync's errno is saved before close can overwrite it; the message reports the sync error
  // when the sync failed, and otherwise the close error.
  const int syncError = errno;
  if (CloseFile(fd) != 0 || !synced) {
    throw FileError(name_, "cannot write the file: " + ErrorText(synced ? errno : syncError));
  }
}

void TemporaryFile::Keep(const fs::path& target) {
  Close();
  // On failure path_ is still set, so Discard or the destructor removes the temporary.
  if (RenameOnto(path_, target) != 0) throw FileError(name_, "cannot write the file: " + ErrorText(errno));
  // Once renamed, the path names nothing left to clean up: it stops being removed on a signal, and
  // clearing path_ keeps Discard from deleting the kept file.
  DontRemoveOnSignal(path_);
  path_.clear();
}

void TemporaryFile::Discard() {
  // A close error is ignored here; after Keep, path_ is empty and nothing more happens.
  if (fd_ >= 0) CloseFile(std::exchange(fd_, -1));
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
  DontRemoveOnSignal(path_);
  path_.clear();
}

// --- StagedFolder ---

void StagedFolder::WriteFile(const std::string& fileName, std::string_view bytes, bool executable) {
  // Normalizing first lets the checks see the final path: "src/../../x" becomes "../x" and is
  // refused by the ".." test, and "src/" has no filename and is refused too.
  const fs::path relative = fs::path(fileName).lexically_normal();
  const std::string name = (fs::path(name_) / fileName).string();
  if (relative.empty() || relative.has_root_path() || *relative.begin() == ".." || !relative.has_filename()) {
    throw FileError(name, "is not a file inside the folder");
  }
  fs::path path = temporary_;
  // Every folder on the way that does not exist yet is registered for signal removal and recorded
  // in files_ before mkdir, so ForgetFolder can withdraw all of them later.
  for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
    path /= *part;
    std::error_code error;
    if (fs::is_directory(path, error)) continue;
    RemoveOnSignal(path);
    files_.push_back(path);
    if (MakeFolder(path) != 0) throw FileError(name, "cannot make its folder: " + ErrorText(errno));
  }
  path /= relative.filename();
  RemoveOnSignal(path);
  files_.push_back(path);
  // O_EXCL makes a file name written twice into the folder fail with EEXIST.
  const int fd = OpenNew(path, executable);
  if (fd < 0) throw FileError(name, "cannot write the file: " + ErrorText(errno));
  // The data is synced before close, and errno is captured before close can change it.
  const bool written = WriteAll(fd, bytes) && Sync(fd) == 0;
  const int error = errno;
  if (CloseFile(fd) != 0 || !written)
    throw FileError(name, "cannot write the file: " + ErrorText(written ? errno : error));
}

// --- OutputSet ---

struct OutputSet::Staged {
  fs::path place;  // links resolved
  std::string name;
  bool folder = false;
  std::optional<TemporaryFile> file;  // a file's temporary
  StagedFolder contents;              // a folder's
  // Set for AdoptFile and AdoptFolder: the caller's file or folder, renamed onto place instead of
  // a temporary.
  fs::path adopted;                   // a file or folder written by someone else, renamed as it is
  // Empty unless Install moved something aside; PutBack renames it back, and Commit removes it
  // after success.
  fs::path earlier;                   // while committing: what was at the place, moved aside
  bool installed = false;

  // Called once the folder has been renamed into place or removed, so that none of its old staged
  // paths is removed on a signal.
  void ForgetFolder() {
    for (const fs::path& path : contents.files_) DontRemoveOnSignal(path);
    DontRemoveOnSignal(contents.temporary_);
  }

  // Puts the staged file or folder at its place; with `undoable`, what was
  // there is kept aside until the whole set is in place.
  void Install(bool undoable) {
    // The place may have changed since it was looked at: still nothing
    // but a file is replaced.
    const Kind now = Look(name).kind;
    if (!folder && now != Kind::kNone && now != Kind::kRegular) {
      throw FileError(name, "cannot write it: it is no longer a regular file");
    }
    // A folder likewise replaces only a folder, or fills a place where nothing is.
    if (folder && now != Kind::kNone && now != Kind::kFolder) {
      throw FileError(name, "cannot write it: it is no longer a folder");
    }
    std::error_code error;
    // symlink_status does not follow a link, so anything at the place, even a link, counts as
    // present and is moved aside.
    if (undoable && fs::exists(fs::symlink_status(place, error))) {
      earlier = UniqueNameBeside(place);
      if (RenameOnto(place, earlier) != 0) {
        const int code = errno;
        // Cleared so that nothing treats the failed move as contents to restore or remove.
        earlier.clear();
        throw FileError(name, "cannot replace it: " + ErrorText(code));
      }
    }
    try {
      // Adopted items and folders are renamed directly; a file made by AddFile goes through Keep,
      // which renames its temporary and releases it.
      if (!adopted.empty() || folder) {
        if (RenameOnto(!adopted.empty() ? adopted : contents.temporary_, place) != 0)
          throw FileError(name, "cannot write it: " + ErrorText(errno));
        if (folder) ForgetFolder();
      } else {
        file->Keep(place);
      }
    } catch (...) {
      // The earlier contents return, so this item leaves its place as it found it; Commit then
      // undoes the items installed before it.
      if (!earlier.empty()) RenameOnto(earlier, place);
      earlier.clear();
      throw;
    }
    installed = true;
  }

  // Undoes Install: the place holds again what it held before.
  void PutBack() {
    // An installed folder is removed whole; then the earlier contents come back, or, for a file
    // with nothing there before, the new file is removed.
    if (folder) RemoveTree(place);
    if (!earlier.empty()) {
      RenameOnto(earlier, place);
    } else if (!folder) {
      std::error_code ignored;
      fs::remove(place, ignored);
    }
    earlier.clear();
    installed = false;
  }

  void Discard() {
    // Only a folder this set made and never installed is removed; an adopted one stays the
    // caller's to remove, and an installed one must stay.
    if (folder && adopted.empty() && !installed && !contents.temporary_.empty()) {
      RemoveTree(contents.temporary_);
      ForgetFolder();
    }
    if (file) file->Discard();
  }
};

// A write-through or standard-output target, with all its bytes held in memory until Commit.
struct OutputSet::Stream {
  OutputTarget target;
  std::string bytes;
};

OutputSet::OutputSet() = default;

// After a commit, files have been kept and folders installed, so Discard leaves them in place.
OutputSet::~OutputSet() {
  for (const std::unique_ptr<Staged>& staged : staged_) staged->Discard();
}

// Example: with the folder "report" added, "report/a.txt" is refused as lying inside it, and
// "./report" as naming it twice.
void OutputSet::CheckNotNamed(const fs::path& place, const std::string& name) const {
  const fs::path here = Place(place);
  auto check = [&](const fs::path& other, const std::string& otherName, bool otherIsFolder) {
    const fs::path there = Place(other);
    if (here == there) throw FileError(name, "is named twice as an output (also as " + otherName + ")");
    if (otherIsFolder && LiesWithin(here, there))
      throw FileError(name, "lies inside the folder " + otherName + ", which the same command writes whole");
  };
  for (const std::unique_ptr<Staged>& staged : staged_) check(staged->place, staged->name, staged->folder);
  // Only write-through streams have a path; standard output is checked against itself in AddFile.
  for (const Stream& stream : streams_) {
    if (stream.target.kind == OutputTarget::Kind::kWriteThrough)
      check(stream.target.path, stream.target.name, false);
  }
}

void OutputSet::AddFile(const std::string& name, std::string_view bytes) {
  // The whole string goes out as a single piece; the lambda captures the view, which the caller's
  // bytes keep valid for the call.
  AddFile(name, [bytes](const std::function<void(std::string_view)>& put) { put(bytes); });
}

void OutputSet::AddFile(const std::string& name, const PieceWriter& write) {
  OutputTarget target = ResolveOutputFile(name);
  if (target.kind == OutputTarget::Kind::kStandardOutput) {
    for (const Stream& stream : streams_) {
      if (stream.target.kind == OutputTarget::Kind::kStandardOutput)
        throw FileError(name, "standard output is named twice as an output");
    }
  } else {
    CheckNotNamed(target.path, name);
  }
  // Devices, FIFOs and standard output get their bytes gathered now and written only at Commit, so
  // nothing reaches them unless the set is committed.
  if (target.kind != OutputTarget::Kind::kReplace) {
    std::string bytes;
    write([&bytes](std::string_view piece) { bytes += piece; });
    streams_.push_back({std::move(target), std::move(bytes)});
    return;
  }
  // Created before `write` runs: if it throws, the destructor of `file` discards the temporary.
  TemporaryFile file = TemporaryFile::Create(target.path, name);
  std::error_code error;
  // Replacing a file keeps its permissions rather than those a new file would get.
  if (fs::is_regular_file(target.path, error)) file.TakePermissionsOf(target.path);
  // Small pieces gather into one write; a large one goes as it is.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::string chunk;
  write([&file, &chunk](std::string_view piece) {
    // Example with kChunk at 1 MiB: pieces of 600 KiB and 600 KiB flush the first alone and keep
    // the second; a 2 MiB piece flushes what is kept, then goes out as it is.
    if (chunk.size() + piece.size() > kChunk) {
      file.Write(chunk);
      chunk.clear();
    }
    if (piece.size() >= kChunk) {
      file.Write(piece);
    } else {
      // Reserved once, so later appends do not reallocate.
      if (chunk.capacity() < kChunk) chunk.reserve(kChunk);
      chunk += piece;
    }
  });
  // The synced, closed temporary leaves Commit nothing but renames to do.
  file.Write(chunk);
  file.Close();
  auto staged = std::make_unique<Staged>();
  staged->place = target.path;
  staged->name = name;
  // Staged only once it is fully written, so a failure before this leaves staged_ as it was.
  staged->file.emplace(std::move(file));
  staged_.push_back(std::move(staged));
}

fs::path OutputSet::FolderPlace(const std::string& name) const {
  // "-" means standard output and cannot be a folder.
  if (name.empty() || name == "-") throw FileError(name.empty() ? "\"\"" : name, "names no folder");
  const Found found = Look(name);
  fs::path place(name);
  if (found.kind == Kind::kFolder) {
    std::error_code error;
    const fs::path real = fs::canonical(place, error);
    if (!error) place = real;
  } else if (found.kind != Kind::kNone) {
    // Look gives a regular file no text of its own, so "a file" is supplied here.
    Refuse(name, found.kind == Kind::kRegular ? "a file" : found.what, "a folder is written here");
  }
  // "report/" names the folder "report".
  if (!place.has_filename()) place = place.parent_path();
  CheckNotNamed(place, name);
  return place;
}

void OutputSet::AdoptFile(const std::string& name, const fs::path& staged) {
  OutputTarget target = ResolveOutputFile(name);
  // The bytes are read into memory and buffered as a stream; the staged file itself is left for
  // the caller to remove.
  if (target.kind != OutputTarget::Kind::kReplace) {
    // Standard output, a device or a FIFO gets the bytes, not the file.
    AddFile(name, ReadInputFile(staged.string()));
    return;
  }
  CheckNotNamed(target.path, name);
  std::error_code error;
  // The replaced file's permission bits are copied onto the adopted one; errors are ignored.
  if (fs::is_regular_file(target.path, error)) {
    const fs::perms perms = fs::status(target.path, error).permissions();
    if (!error) fs::permissions(staged, perms & fs::perms::all, error);
  }
  auto adopted = std::make_unique<Staged>();
  adopted->place = target.path;
  adopted->name = name;
  adopted->adopted = staged;
  staged_.push_back(std::move(adopted));
}

void OutputSet::AdoptFolder(const std::string& name, const fs::path& staged) {
  auto adopted = std::make_unique<Staged>();
  // FolderPlace throws before anything is recorded for a place that is refused or named twice.
  adopted->place = FolderPlace(name);
  adopted->name = name;
  adopted->folder = true;
  adopted->adopted = staged;
  staged_.push_back(std::move(adopted));
}

StagedFolder& OutputSet::AddFolder(const std::string& name) {
  const fs::path place = FolderPlace(name);
  auto staged = std::make_unique<Staged>();
  staged->place = place;
  staged->name = name;
  staged->folder = true;
  staged->contents.name_ = name;
  // The temporary folder is made beside its place, registered for signal removal by MakeBeside.
  staged->contents.temporary_ = MakeBeside(place, name, MakeFolder).first;
  staged_.push_back(std::move(staged));
  // The Staged object is held by unique_ptr, so this reference stays valid while staged_ grows.
  return staged_.back()->contents;
}

void OutputSet::Commit() {
  // A second Commit after a successful one does nothing.
  if (committed_) return;
  [[maybe_unused]] const BrokenPipeAsError brokenPipe;
  for (const Stream& stream : streams_) {
    if (stream.target.kind == OutputTarget::Kind::kStandardOutput) {
      // After whatever the program printed before.
      std::cout.flush();
      std::fflush(stdout);
      // This writes the descriptor directly, bypassing the stdio buffers, hence the flushes before
      // it.
      if (!WriteAll(StandardOutput(), stream.bytes))
        throw FileError("standard output", "cannot write: " + ErrorText(errno));
      continue;
    }
    // Opened without O_CREAT, since the device or FIFO existed when the name was resolved.
    const int fd = OpenExisting(stream.target.path);
    if (fd < 0) throw FileError(stream.target.name, "cannot write it: " + ErrorText(errno));
    const bool written = WriteAll(fd, stream.bytes);
    const int error = errno;
    if (CloseFile(fd) != 0 || !written)
      throw FileError(stream.target.name, "cannot write it: " + ErrorText(written ? errno : error));
  }
  // Folders first: replacing one moves the earlier aside, so it can be put
  // back; the file renamed last replaces its place in one step.
  std::stable_partition(staged_.begin(), staged_.end(),
                        [](const std::unique_ptr<Staged>& staged) { return staged->folder; });
  SignalsHeld held;
  std::size_t done = 0;
  try {
    // Every item but a final file is installed undoably; that last file replaces its place in one
    // rename. Example with [folder A, file b, file c]: if c fails, b and then A are put back.
    for (; done < staged_.size(); ++done)
      staged_[done]->Install(staged_[done]->folder || done + 1 < staged_.size());
  } catch (...) {
    while (done > 0) staged_[--done]->PutBack();
    throw;
  }
  for (const std::unique_ptr<Staged>& staged : staged_) {
    // Only after all items are in place is what was moved aside removed; RemoveTree takes both
    // files and folders.
    if (!staged->earlier.empty()) RemoveTree(staged->earlier);
    staged->earlier.clear();
  }
  committed_ = true;
}

// Compares path components, not characters: "/w/report/a.txt" lies within "/w/report", while
// "/w/reports" does not.
bool LiesWithin(const fs::path& path, const fs::path& folder) {
  const fs::path inner = Place(path), outer = Place(folder);
  auto a = inner.begin(), b = outer.begin();
  for (; a != inner.end() && b != outer.end(); ++a, ++b) {
    if (*a != *b) return false;
  }
  // "report/" ends in an empty name.
  return b == outer.end() || (std::next(b) == outer.end() && b->empty());
}

// If AddFile or Commit throws, the set's destructor discards the temporary and leaves the place as
// it was.
void WriteFileWhole(const std::string& name, std::string_view bytes) {
  OutputSet set;
  set.AddFile(name, bytes);
  set.Commit();
}

void FinishStandardOutput() {
  std::cout.flush();
  // The stream state is read after its flush, so a failure during the flush counts too.
  const bool streamFailed = !std::cout;
  // Cleared so that a nonzero errno afterwards can only come from this fflush.
  errno = 0;
  // ferror also catches an error that an earlier write left in the stream.
  const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!streamFailed && !flushFailed) return;
  const int error = errno;
  // The error may have been met earlier, by a write whose errno is gone.
  throw FileError("standard output", error != 0
                                         ? "cannot write: " + ErrorText(error)
                                         : std::string("cannot write all of the output (a full disk or "
                                                       "device, or a pipe closed early)"));
}

}  // namespace host::support

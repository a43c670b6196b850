// Files written whole or not at all, the only way the host writes a file.
//
// A file is written to a temporary with a unique, short name beside its
// place, flushed to the disk, and renamed onto its place only when all of it
// was written; on a failure, and on SIGINT or SIGTERM, the temporary goes.
// What is at the place is never replaced unless it is a regular file (or a
// link to one: the file it names is replaced, the link stays): a character
// device or a FIFO is written through, "-" is standard output, and anything
// else (a folder, a socket, a block device, a link to nothing) is refused.
//
// A command whose result is several files and folders stages them all in an
// OutputSet and commits them together: all land, or none does.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::support {

// Where an output goes, and how.
struct OutputTarget {
  enum class Kind {
    kReplace,         // a regular file, or nothing yet: staged beside it and renamed onto it
    kWriteThrough,    // a character device or a FIFO: written directly, at commit
    kStandardOutput,  // "-"
  };
  Kind kind = Kind::kReplace;
  std::filesystem::path path;  // for kReplace with links resolved: the file to replace
  std::string name;            // as the user gave it, for messages
};

// How `name` is written as a file; throws FileError for a place that is
// refused.
OutputTarget ResolveOutputFile(const std::string& name);

// A file being written: a temporary beside its place until it is kept
// (renamed there) or discarded. Discarded when destroyed unless kept.
class TemporaryFile {
 public:
  // Creates the temporary, empty, beside `target` (which names the file in
  // messages). Throws FileError.
  static TemporaryFile Create(const std::filesystem::path& target, const std::string& name);
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  ~TemporaryFile();

  const std::filesystem::path& Path() const { return path_; }
  // Appends the bytes. Throws FileError.
  void Write(std::string_view bytes);
  // Gives the file the permissions of the one it replaces.
  void TakePermissionsOf(const std::filesystem::path& existing);
  // Flushes it to the disk and closes it. Throws FileError.
  void Close();
  // Closes it and renames it onto `target`. Throws FileError, leaving it.
  void Keep(const std::filesystem::path& target);
  // Removes it; nothing is left.
  void Discard();

 private:
  TemporaryFile(std::filesystem::path path, std::string name, int fd);
  std::filesystem::path path_;
  std::string name_;
  int fd_ = -1;
};

// A folder staged in an OutputSet, filled through this handle.
class StagedFolder {
 public:
  const std::filesystem::path& Path() const { return temporary_; }
  // A file of the folder with these bytes. The name may lead through
  // folders inside it ("src/main.cpp"), which are made as needed; it may
  // not lead out of it. An executable file gets execute permission where
  // files have one. Throws FileError.
  void WriteFile(const std::string& fileName, std::string_view bytes, bool executable = false);

 private:
  friend class OutputSet;
  std::filesystem::path temporary_;
  std::string name_;
  std::vector<std::filesystem::path> files_;
};

// The files and folders of one result. Each is staged when it is added and
// put in place by Commit; whatever is not committed is removed when the set
// is destroyed, and the places keep what they held.
class OutputSet {
 public:
  OutputSet();
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // A file with these bytes at `name` (ResolveOutputFile). Throws FileError
  // for a place that is refused, named twice, or a temporary that cannot be
  // written.
  void AddFile(const std::string& name, std::string_view bytes);
  // The same, with bytes made a piece at a time: `write` hands each piece,
  // in order, to the function it is given. A large file is written as it
  // comes, never held whole.
  using PieceWriter = std::function<void(const std::function<void(std::string_view)>&)>;
  void AddFile(const std::string& name, const PieceWriter& write);
  // A folder at `name`, replacing the folder there whole. Throws FileError
  // when something other than a folder is there.
  StagedFolder& AddFolder(const std::string& name);
  // A file already written at `staged`, in a folder beside the place of
  // `name`: renamed onto the place at commit, or, for a place written
  // through, read and written there. What is at `staged` stays the
  // caller's to remove when the set is not committed.
  void AdoptFile(const std::string& name, const std::filesystem::path& staged);
  // A folder already filled at `staged`, beside the place of `name`: put
  // in place of the folder there at commit.
  void AdoptFolder(const std::string& name, const std::filesystem::path& staged);

  // Writes the files that are written through, then renames every staged
  // file and folder into its place. When a rename fails, those already in
  // place are put back as they were, and FileError is thrown.
  void Commit();

 private:
  struct Staged;
  struct Stream;
  void CheckNotNamed(const std::filesystem::path& place, const std::string& name) const;
  std::filesystem::path FolderPlace(const std::string& name) const;
  std::vector<std::unique_ptr<Staged>> staged_;
  std::vector<Stream> streams_;
  bool committed_ = false;
};

// Whether `path` is `folder` or lies inside it, with links resolved as far
// as they exist: an output there would be replaced with the folder.
bool LiesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

// One file, whole or not at all: an OutputSet of one.
void WriteFileWhole(const std::string& name, std::string_view bytes);

// Flushes what the program wrote to standard output and throws FileError
// when any of it could not be written (a full disk, a closed pipe).
void FinishStandardOutput();

}  // namespace host::support

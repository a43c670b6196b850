/*
 * Reads and writes compressed MusicXML archives through libzip, entirely in memory. Reading loads
 * the file's bytes and opens them as a read-only archive. It refuses duplicate member names,
 * parses META-INF/container.xml with pugixml to find the score's member, and inflates that member
 * within the caller's limits. Writing either reopens the input archive over a copy of its bytes
 * and replaces only the score member, or builds a new archive holding a mimetype, a container and
 * the score. Closing the archive writes into its in-memory buffer source, whose bytes are then
 * read back and returned; file errors are rethrown as MusicXmlError.
 */
#include "host/musicxml/MxlArchive.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <unordered_set>

#include "host/musicxml/MusicXmlReader.h"
#include "host/support/FileError.h"
#include "host/support/InputFile.h"
#include "host/support/OutputFile.h"

namespace host::musicxml {
namespace {

// The fixed path of the container in a compressed MusicXML archive. The default member name below
// is used only when a new archive is built.
constexpr const char* kContainer = "META-INF/container.xml";
constexpr const char* kDefaultMember = "score.musicxml";

// zip_discard closes without writing anything. MxlBytes therefore releases the pointer before
// calling zip_close, so this deleter never discards a successful write.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// An archive over bytes in memory (none: a new, empty one), opened with
// zip_open's flags. The archive writes its changes back into the same
// buffer when it is closed; `source` stays valid for reading them.
Archive OpenBytes(const std::string* bytes, const std::string& path, int flags, zip_source_t*& source) {
  // Collects libzip's error for the message; it is finalized on both the failing and the
  // succeeding path.
  zip_error_t details;
  zip_error_init(&details);
  // With no bytes this creates an empty buffer source, and ZIP_TRUNCATE then makes a new archive.
  // Freeing is off, so the string's data must outlive the source.
  source = zip_source_buffer_create(bytes != nullptr ? bytes->data() : nullptr,
                                    bytes != nullptr ? bytes->size() : 0, 0, &details);
  // On success the archive takes the source; on failure the source is still the caller's, so it is
  // freed below.
  zip_t* archive = source != nullptr ? zip_open_from_source(source, flags, &details) : nullptr;
  if (archive == nullptr) {
    // Copied before zip_error_fini releases the error's storage.
    const std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    if (source != nullptr) zip_source_free(source);
    Fail(path, "not a readable compressed MusicXML archive: " + message);
  }
  zip_error_fini(&details);
  return Archive(archive);
}

// An archive in memory, to read.
Archive OpenBytes(const std::string& bytes, const std::string& path) {
  // The source is not needed afterwards: a read-only archive never writes back.
  zip_source_t* source = nullptr;
  return OpenBytes(&bytes, path, ZIP_RDONLY, source);
}

// The file's bytes, through the host's one reader of input files.
std::string ReadArchiveFile(const std::string& path) {
  try {
    return support::ReadInputFile(path);
  } catch (const support::FileError& error) {
    throw MusicXmlError(error.what());
  }
}

// Whole mebibytes print as MiB, anything else in bytes: 268435456 gives "256 MiB" and 1000 gives
// "1000 bytes".
std::string SizeText(std::size_t bytes) {
  return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                             : std::to_string(bytes) + " bytes";
}

// A member's bytes, inflated a piece at a time, never past `limit` nor past
// the size its header gives, which a member may belie.
std::string ReadMember(zip_t* archive, const std::string& path, const std::string& member,
                       std::size_t limit) {
  zip_stat_t stat;
  // A member whose size is unknown cannot be checked against the limit, so it is treated as
  // absent.
  if (zip_stat(archive, member.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    Fail(path, "the archive has no member " + member);
  }
  const auto tooLarge = [&] {
    Fail(path, "the archive's member " + member + " inflates to more than " + SizeText(limit) +
                   ", more than the host reads");
  };
  // The header's size is checked first, so an archive that declares an oversized member is refused
  // before anything is inflated.
  if (stat.size > limit) tooLarge();
  zip_file_t* file = zip_fopen(archive, member.c_str(), 0);
  if (file == nullptr) Fail(path, "cannot read the member " + member + ": " + zip_strerror(archive));
  // Closes the member on every path, including a thrown failure.
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(stat.size));
  // 64 KiB pieces, held on the stack.
  constexpr std::size_t kPiece = 64 << 10;
  char piece[kPiece];
  zip_int64_t read = 0;
  bool longer = false;
  while ((read = zip_fread(file, piece, kPiece)) > 0) {
    // Reading stops as soon as a piece would carry the total past the header's size. At most the
    // header's size, never above `limit`, is kept. For example, with a header of 100 and 80 bytes
    // kept, a read of 30 exceeds the 20 left. The loop keeps bytes.size() at or below stat.size,
    // so the subtraction cannot wrap.
    longer = static_cast<zip_uint64_t>(read) > stat.size - bytes.size();
    if (longer) break;
    bytes.append(piece, static_cast<std::size_t>(read));
  }
  // A negative read is a libzip error; a read of zero ends the loop normally.
  if (read < 0) Fail(path, "cannot read the member " + member + ": " + zip_file_strerror(file));
  // A member that runs longer than its header and one that ends short of it are both refused.
  if (longer || bytes.size() != stat.size)
    Fail(path, "the archive's member " + member + " is not as long as its header says");
  return bytes;
}

// Refuses an archive that names a member twice.
void CheckNamesOnce(zip_t* archive, const std::string& path) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::unordered_set<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    // Names are taken as stored, unconverted, so only members whose names match byte for byte
    // count as duplicates.
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr)
      Fail(path, "cannot read the archive's member names: " + std::string(zip_strerror(archive)));
    if (!names.insert(name).second) Fail(path, std::string("the archive holds two members named ") + name);
  }
}

// The score's member as the container names it.
std::string ScoreMember(zip_t* archive, const std::string& path, const MxlLimits& limits) {
  // The container is inflated within its own, much smaller limit.
  const std::string container = ReadMember(archive, path, kContainer, limits.containerBytes);
  pugi::xml_document xml;
  if (!xml.load_buffer(container.data(), container.size()))
    Fail(path, std::string(kContainer) + " is malformed");
  // The first rootfile with a full-path, at any depth and in document order, names the score; any
  // others are ignored.
  const pugi::xml_node rootfile = xml.select_node("//rootfile[@full-path]").node();
  if (!rootfile) Fail(path, std::string(kContainer) + " names no score");
  return rootfile.attribute("full-path").value();
}

// The score of an open archive, each member inflated within its limit.
MxlScore ReadScore(zip_t* archive, const std::string& path, const MxlLimits& limits) {
  // Duplicates are refused before the container is read, so neither the container nor the score
  // member can be ambiguous.
  CheckNamesOnce(archive, path);
  MxlScore score;
  score.member = ScoreMember(archive, path, limits);
  score.text = ReadMember(archive, path, score.member, limits.scoreBytes);
  return score;
}

void AddBuffer(zip_t* archive, const std::string& path, const std::string& member, const std::string& bytes,
               bool stored) {
  // The archive reads the bytes when it is closed: it gets a copy it frees.
  void* copy = std::malloc(bytes.size() > 0 ? bytes.size() : 1);
  // The 1-byte minimum gives an empty text a non-null buffer, so a null here can only mean
  // allocation failed.
  if (copy == nullptr) Fail(path, "out of memory");
  std::memcpy(copy, bytes.data(), bytes.size());
  // The last argument makes the source free `copy` when the archive is done with it.
  zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
  if (source == nullptr) {
    std::free(copy);
    Fail(path, "cannot write the archive: " + std::string(zip_strerror(archive)));
  }
  // ZIP_FL_OVERWRITE replaces a member of the same name. This is how the score in a copied input
  // archive is replaced while the other members stay.
  const zip_int64_t index =
      zip_file_add(archive, member.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive did not take the source, so freeing it here also frees `copy`.
    zip_source_free(source);
    Fail(path, "cannot write the archive: " + std::string(zip_strerror(archive)));
  }
  // Only the mimetype member is added uncompressed.
  if (stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

}  // namespace

// The extension is lowercased before comparing, so "Score.MXL" counts; a path with no extension
// gives false.
bool IsMxlPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mxl";
}

MxlScore ReadMxl(const std::string& path, const MxlLimits& limits) {
  return ReadMxlBytes(ReadArchiveFile(path), path, limits);
}

MxlScore ReadMxlBytes(const std::string& bytes, const std::string& name, const MxlLimits& limits) {
  const Archive archive = OpenBytes(bytes, name);
  return ReadScore(archive.get(), name, limits);
}

// Only the input path's extension decides between copying an archive and building a new one.
// inputBytes is declared before `kept`, so it outlives the buffer source that refers to it.
std::string MxlBytes(const std::string& input, const std::string& text) {
  const std::string name = "the compressed score";
  std::string member = kDefaultMember;
  std::string inputBytes;
  zip_source_t* source = nullptr;
  Archive archive;
  if (IsMxlPath(input)) {
    // Every member but the score is copied as it is.
    inputBytes = ReadArchiveFile(input);
    // Flags 0 open the copy for changes without truncating it, so every existing member is carried
    // over.
    archive = OpenBytes(&inputBytes, input, 0, source);
    member = ScoreMember(archive.get(), input, MxlLimits{});
  } else {
    archive = OpenBytes(nullptr, name, ZIP_TRUNCATE, source);
    // The mimetype is added before any other member of the new archive.
    AddBuffer(archive.get(), name, "mimetype", "application/vnd.recordare.musicxml", true);
    AddBuffer(
        archive.get(), name, kContainer,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container>\n  <rootfiles>\n"
        "    <rootfile full-path=\"" +
            member +
            "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n  </rootfiles>\n</container>\n",
        false);
  }
  // For an input archive this overwrites the member its container names.
  AddBuffer(archive.get(), name, member, text, false);
  // The source outlives the archive: it holds what closing it wrote.
  zip_source_keep(source);
  struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
  };
  const std::unique_ptr<zip_source_t, SourceFree> kept(source);
  // Released so the deleter does not discard the archive after a successful close. A failed close
  // leaves the archive open, so it is discarded explicitly.
  zip_t* raw = archive.release();
  if (zip_close(raw) != 0) {
    // Copied before zip_discard frees the archive and its error.
    const std::string message = zip_strerror(raw);
    zip_discard(raw);
    Fail(name, "cannot write the archive: " + message);
  }
  std::string bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // After the close the buffer source holds the archive as written; its whole size is read in one
  // call.
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(source) != 0)
    Fail(name, "cannot write the archive");
  bytes.resize(static_cast<std::size_t>(stat.size));
  const zip_int64_t read = zip_source_read(source, bytes.data(), bytes.size());
  zip_source_close(source);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) Fail(name, "cannot write the archive");
  return bytes;
}

void WriteMxl(const std::string& output, const std::string& input, const std::string& text) {
  // The archive is built completely in memory before the output is touched, so a failure while
  // building leaves the output file as it was.
  const std::string bytes = MxlBytes(input, text);
  try {
    support::WriteFileWhole(output, bytes);
  } catch (const support::FileError& error) {
    throw MusicXmlError(error.what());
  }
}

}  // namespace host::musicxml

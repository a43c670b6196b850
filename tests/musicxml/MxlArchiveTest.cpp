#include "host/musicxml/MxlArchive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/musicxml/MusicXmlWriter.h"
#include "tests/musicxml/ChildCost.h"
#include "tests/musicxml/Transcoding.h"

namespace {

namespace fs = std::filesystem;
using host::musicxml::MusicXmlError;

const std::string kScore =
    "<?xml version=\"1.0\"?>\n<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"/></part-list>"
    "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>"
    "<note><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration></note></measure></part>"
    "</score-partwise>\n";

std::string Member(const std::string& archivePath, const std::string& member) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(archive, nullptr);
  zip_stat_t stat;
  std::string bytes;
  if (zip_stat(archive, member.c_str(), 0, &stat) == 0) {
    bytes.resize(static_cast<std::size_t>(stat.size));
    zip_file_t* file = zip_fopen(archive, member.c_str(), 0);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
  }
  zip_discard(archive);
  return bytes;
}

class MxlArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: runs of the suite from other builds may go on
    // at the same time.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
      const fs::path candidate = fs::temp_directory_path() / ("qx-mxl-test-" + std::to_string(random()));
      if (fs::create_directory(candidate)) dir = candidate;  // false: it exists, another run's
    }
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(MxlArchiveTest, ScoresAreReadFromArchivesAndWrittenBackWithTheOtherMembersUnchanged) {
  // A new archive from a plain score, then a member of the user's own.
  host::musicxml::WriteMxl(Path("in.mxl"), Path("in.musicxml"), kScore);
  int error = 0;
  zip_t* archive = zip_open(Path("in.mxl").c_str(), 0, &error);
  const std::string notes = "the user's own member";
  zip_file_add(archive, "META-INF/notes.txt", zip_source_buffer(archive, notes.data(), notes.size(), 0), 0);
  ASSERT_EQ(zip_close(archive), 0);

  host::musicxml::ImportedScore score;
  host::musicxml::ReadMusicXmlFile(Path("in.mxl"), score);
  EXPECT_EQ(score.text.Whole(), kScore);
  EXPECT_EQ(Member(Path("in.mxl"), "mimetype"), "application/vnd.recordare.musicxml");
  const_cast<EXENTRY&>(score.document.Entries(1, 1, 0)[0]).notes[0].displacement -= 7;
  const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, Path("in.mxl"));
  host::musicxml::WriteMxl(Path("out.mxl"), Path("in.mxl"), written.Text());

  EXPECT_EQ(Member(Path("out.mxl"), "score.musicxml"), written.Text());
  EXPECT_NE(written.Text().find("<octave>4</octave>"), std::string::npos);
  EXPECT_EQ(Member(Path("out.mxl"), "META-INF/notes.txt"), notes);
  EXPECT_EQ(Member(Path("out.mxl"), "META-INF/container.xml"),
            Member(Path("in.mxl"), "META-INF/container.xml"));
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"in.mxl", "out.mxl"}));  // nothing left beside them
}

// A score member in UTF-16, as some programs write it: read, and written
// back into the archive in UTF-16 with its byte order mark.
TEST_F(MxlArchiveTest, AScoreMemberInUtf16IsReadAndWrittenBackInUtf16) {
  const std::string utf16 = *qxtest::Transcoded(kScore, "UTF-16BE");
  host::musicxml::WriteMxl(Path("in.mxl"), Path("in.musicxml"), utf16);
  host::musicxml::ImportedScore score;
  host::musicxml::ReadMusicXmlFile(Path("in.mxl"), score);
  EXPECT_EQ(score.encoding.Name(), "UTF-16BE");
  const_cast<EXENTRY&>(score.document.Entries(1, 1, 0)[0]).notes[0].displacement -= 7;
  const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(score, Path("in.mxl"));
  host::musicxml::WriteMxl(Path("out.mxl"), Path("in.mxl"), written.Text());
  std::string expected = kScore;
  expected.replace(expected.find("<octave>5</octave>"), 18, "<octave>4</octave>");
  EXPECT_TRUE(Member(Path("out.mxl"), "score.musicxml") == *qxtest::Transcoded(expected, "UTF-16BE"));

  // From memory, as the reader's fuzzer reads archives.
  const host::musicxml::MxlScore inMemory =
      host::musicxml::ReadMxlBytes(qxtest::MxlOf(utf16), "in-memory.mxl");
  EXPECT_EQ(inMemory.member, "score.musicxml");
  EXPECT_TRUE(inMemory.text == utf16);
}

TEST_F(MxlArchiveTest, ArchivesItCannotReadAreClearErrors) {
  std::ofstream(Path("text.mxl")) << "not a zip archive";
  host::musicxml::WriteMxl(Path("empty.mxl"), Path("x.musicxml"), kScore);
  int error = 0;
  zip_t* archive = zip_open(Path("empty.mxl").c_str(), 0, &error);
  zip_delete(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, "META-INF/container.xml", 0)));
  zip_close(archive);
  struct Case {
    std::string path;
    std::string message;
  };
  for (const Case& c : {Case{Path("text.mxl"), "not a readable compressed MusicXML archive"},
                        Case{Path("empty.mxl"), "the archive has no member META-INF/container.xml"},
                        Case{Path("none.mxl"), "cannot open the file"}}) {
    host::musicxml::ImportedScore score;
    try {
      host::musicxml::ReadMusicXmlFile(c.path, score);
      ADD_FAILURE() << c.path;
    } catch (const MusicXmlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// An archive of these members, in order, each deflated at the fastest
// level; the bytes it has on disk.
std::string MakeArchive(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& [name, bytes] : members) {
    const zip_int64_t index =
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(archive) != 0) {
    ADD_FAILURE() << "cannot write " << path << ": " << zip_strerror(archive);
    zip_discard(archive);
  }
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the archive's bytes with every `from` replaced by `to` (of the same
// length), as a hand-made archive might have them.
void Rewrite(const std::string& path, std::string bytes, const std::string& from, const std::string& to) {
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
    bytes.replace(at, from.size(), to);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the uncompressed size the member's local and central headers give.
void SetStatedSize(const std::string& path, std::string bytes, const std::string& member,
                   std::uint32_t size) {
  const struct {
    const char* signature;
    std::size_t nameLength, name, uncompressedSize;
  } kHeaders[] = {{"PK\x03\x04", 26, 30, 22}, {"PK\x01\x02", 28, 46, 24}};
  for (const auto& header : kHeaders) {
    for (std::size_t at = bytes.find(header.signature); at != std::string::npos;
         at = bytes.find(header.signature, at + 1)) {
      const std::size_t length = static_cast<unsigned char>(bytes[at + header.nameLength]) |
                                 static_cast<unsigned char>(bytes[at + header.nameLength + 1]) << 8;
      if (bytes.compare(at + header.name, length, member) != 0 || length != member.size()) continue;
      for (int b = 0; b < 4; ++b)
        bytes[at + header.uncompressedSize + b] = static_cast<char>(size >> (8 * b));
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Archives that inflate far past any score, or that name a member twice, are
// refused, after reading no more than the limits allow, whatever their
// headers say.
TEST_F(MxlArchiveTest, BombsAndTwiceNamedMembersAreRefusedWithinBounds) {
  const std::string container =
      "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"score.musicxml\"/></rootfiles>"
      "</container>";
  // 300 MiB of spaces before the score: about 300 kB on disk. Made in
  // place, at its size: a second copy, or a grown one, may not fit beside
  // it in a 32-bit process.
  std::vector<std::pair<std::string, std::string>> bomb(2);
  bomb[0] = {"META-INF/container.xml", container};
  bomb[1].first = "score.musicxml";
  bomb[1].second.reserve((300u << 20) + kScore.size());
  bomb[1].second.append(300u << 20, ' ').append(kScore);
  MakeArchive(Path("score-bomb.mxl"), bomb);
  bomb.clear();
  MakeArchive(Path("container-bomb.mxl"), {{"META-INF/container.xml", std::string(2u << 20, ' ') + container},
                                           {"score.musicxml", kScore}});
  // Two members of one name: which is the score?
  Rewrite(Path("twice.mxl"),
          MakeArchive(
              Path("twice.mxl"),
              {{"META-INF/container.xml", container}, {"score.musicxml", kScore}, {"score.musicxmX", ""}}),
          "score.musicxmX", "score.musicxml");
  // A score member that holds more than its headers say, or less.
  const std::string padded = kScore + std::string(100000, ' ');
  const std::string honest =
      MakeArchive(Path("honest.mxl"), {{"META-INF/container.xml", container}, {"score.musicxml", padded}});
  SetStatedSize(Path("longer.mxl"), honest, "score.musicxml", 1000);
  SetStatedSize(Path("shorter.mxl"), honest, "score.musicxml", static_cast<std::uint32_t>(padded.size() + 1));

  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {Path("score-bomb.mxl"), "the archive's member score.musicxml inflates to more than 256 MiB"},
      {Path("container-bomb.mxl"), "the archive's member META-INF/container.xml inflates to more than 1 MiB"},
      {Path("twice.mxl"), "the archive holds two members named score.musicxml"},
      {Path("longer.mxl"), "the archive's member score.musicxml is not as long as its header says"},
      {Path("shorter.mxl"), "the archive's member score.musicxml is not as long as its header says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const qxtest::ChildCost cost = qxtest::CostInChild(
        [&c] {
          host::musicxml::ImportedScore score;
          try {
            host::musicxml::ReadMusicXmlFile(c.path, score);
          } catch (const MusicXmlError& e) {
            return std::string(e.what()) ==
                   c.path + ": " + c.message +
                       (c.message.find("MiB") != std::string::npos ? ", more than the host reads" : "");
          }
          return false;
        },
        60);
    EXPECT_TRUE(cost.succeeded) << c.message;
    if (cost.measured) {
      EXPECT_LT(cost.memoryGrowthKb, 64 * 1024);
    }
  }
  // The honest archive reads; with a lower limit it is refused in its turn.
  host::musicxml::ImportedScore score;
  host::musicxml::ReadMusicXmlFile(Path("honest.mxl"), score);
  EXPECT_EQ(score.text.Whole(), padded);
  host::musicxml::MxlLimits limits;
  limits.scoreBytes = padded.size() - 1;
  EXPECT_THROW(host::musicxml::ReadMxl(Path("honest.mxl"), limits), MusicXmlError);
  limits.scoreBytes = padded.size();
  EXPECT_EQ(host::musicxml::ReadMxl(Path("honest.mxl"), limits).text, padded);
}

}  // namespace

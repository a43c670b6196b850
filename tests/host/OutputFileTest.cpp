// Files written whole or not at all: what each kind of place gets, what is
// left beside it, and results of several files that land together or not at
// all. Device nodes, FIFOs and sockets are made inside the test's own folder.
#include "host/support/OutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/support/FileError.h"
#include "host/support/InputFile.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using host::support::FileError;

#if !defined(_WIN32)
// What a reader of the FIFO gets, up to its end.
std::string ReadFifo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::string bytes;
  char buffer[256];
  for (ssize_t read; fd >= 0 && (read = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(read));
  if (fd >= 0) ::close(fd);
  return bytes;
}
#endif
using host::support::OutputSet;
using host::support::WriteFileWhole;

// A folder of the test's own, removed with everything in it.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("qx-output-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The names in a folder, hidden ones too: a temporary left behind shows.
  std::set<std::string> Names(const fs::path& folder) const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::set<std::string> Names() const { return Names(dir_); }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const { return host::support::ReadInputFile(Path(name)); }

  // Runs `write`, which must throw a FileError whose message holds `message`.
  static void ExpectRefused(const std::function<void()>& write, const std::string& message) {
    try {
      write();
      ADD_FAILURE() << "not refused; expected " << message;
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, ARegularFileIsReplacedWholeWithNothingBesideIt) {
  WriteFileWhole(Path("out.musicxml"), "first");
  WriteFileWhole(Path("out.musicxml"), "second");
  EXPECT_EQ(Read("out.musicxml"), "second");
  EXPECT_EQ(Names(), (std::set<std::string>{"out.musicxml"}));
  // Nothing is made where the folder is missing.
  ExpectRefused([&] { WriteFileWhole(Path("missing/out.musicxml"), "x"); }, "missing does not exist");
  EXPECT_EQ(Names(), (std::set<std::string>{"out.musicxml"}));
}

// A file made a piece at a time gets every piece in order, however the
// pieces fall around the size in which small ones are gathered into one
// write; one whose making fails leaves the place as it was.
TEST_F(OutputFileTest, AFileMadeInPiecesHoldsEveryPieceInOrder) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {"no pieces", {}},
      {"empty pieces", {0, 0}},
      {"small pieces past two gatherings", std::vector<std::size_t>(3000, 1000)},
      {"a piece of the gathering's size between small ones", {7, kMiB, 0, 5}},
      {"small pieces that end exactly at a gathering", {kMiB - 3, 3, 1}},
      {"a piece larger than a gathering after a small one", {11, 3 * kMiB + 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> pieces;
    std::string whole;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      // Each piece its own letter, and its last byte another, so that a
      // piece out of place or cut short shows.
      std::string piece(c.sizes[i], static_cast<char>('a' + i % 26));
      if (!piece.empty()) piece.back() = static_cast<char>('A' + i % 26);
      whole += piece;
      pieces.push_back(std::move(piece));
    }
    Put("out.musicxml", "before");
    {
      OutputSet outputs;
      outputs.AddFile(Path("out.musicxml"), [&pieces](const std::function<void(std::string_view)>& put) {
        for (const std::string& piece : pieces) put(piece);
      });
      outputs.Commit();
    }
    EXPECT_TRUE(Read("out.musicxml") == whole) << "the file differs from its pieces";
    EXPECT_EQ(Names(), (std::set<std::string>{"out.musicxml"}));
  }
  // Making the bytes fails after more than a gathering was written.
  Put("out.musicxml", "before");
  EXPECT_THROW(
      {
        OutputSet outputs;
        outputs.AddFile(Path("out.musicxml"), [](const std::function<void(std::string_view)>& put) {
          put(std::string(2 * kMiB, 'x'));
          throw std::runtime_error("the bytes cannot be made");
        });
      },
      std::runtime_error);
  EXPECT_EQ(Read("out.musicxml"), "before");
  EXPECT_EQ(Names(), (std::set<std::string>{"out.musicxml"}));
}

TEST_F(OutputFileTest, RefusedPlacesAreLeftAsTheyWere) {
  fs::create_directory(dir_ / "folder");
  Put("folder/inside", "kept");
  ExpectRefused([&] { WriteFileWhole(Path("folder"), "x"); }, "it is a folder");
  ExpectRefused([&] { WriteFileWhole(Path("folder/"), "x"); }, "it is a folder");
  ExpectRefused([&] { WriteFileWhole("", "x"); }, "an empty name");
  EXPECT_EQ(Read("folder/inside"), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"folder"}));
  EXPECT_EQ(Names(dir_ / "folder"), (std::set<std::string>{"inside"}));
}

#if !defined(_WIN32)
TEST_F(OutputFileTest, ALinkToAFileKeepsItsLinkAndTheFileItsPermissions) {
  fs::create_directory(dir_ / "real");
  Put("real/score.musicxml", "old");
  fs::permissions(dir_ / "real/score.musicxml",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir_ / "real/score.musicxml", dir_ / "link.musicxml");
  WriteFileWhole(Path("link.musicxml"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.musicxml"));
  EXPECT_EQ(Read("real/score.musicxml"), "new");
  EXPECT_EQ(fs::status(dir_ / "real/score.musicxml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), (std::set<std::string>{"link.musicxml", "real"}));
  EXPECT_EQ(Names(dir_ / "real"), (std::set<std::string>{"score.musicxml"}));
}

// A name as long as a file name may be: the temporary beside it is short.
TEST_F(OutputFileTest, TheLongestFileNameStillGetsItsTemporary) {
  const std::string name(249, 'n');
  WriteFileWhole(Path(name), "whole");
  EXPECT_EQ(Read(name), "whole");
  EXPECT_EQ(Names(), (std::set<std::string>{name}));
}

// Character devices and FIFOs are written through and stay what they are;
// other places that are not files are refused.
TEST_F(OutputFileTest, DevicesAndFifosAreWrittenThroughOthersRefused) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_EQ(::mknod(Path("block").c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
    fs::create_symlink(dir_ / "null", dir_ / "null-link");
    WriteFileWhole(Path("null"), "gone");
    WriteFileWhole(Path("null-link"), "gone");
    EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "null-link"));
    ExpectRefused([&] { WriteFileWhole(Path("full"), "x"); }, "No space left on device");
    ExpectRefused([&] { WriteFileWhole(Path("block"), "x"); }, "it is a block device");
    EXPECT_TRUE(fs::is_block_file(dir_ / "block"));
  }

  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadFifo(Path("fifo")); });
  WriteFileWhole(Path("fifo"), "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));

  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ExpectRefused([&] { WriteFileWhole(Path("socket"), "x"); }, "it is a socket");
  ::close(sock);
  fs::create_symlink(dir_ / "nothing", dir_ / "dangling");
  ExpectRefused([&] { WriteFileWhole(Path("dangling"), "x"); }, "it is a link to nothing");
  EXPECT_FALSE(fs::exists(dir_ / "nothing"));

  std::set<std::string> expected = {"fifo", "socket", "dangling"};
  if (root) expected.insert({"null", "full", "block", "null-link"});
  EXPECT_EQ(Names(), expected);
}
#endif

TEST_F(OutputFileTest, AScoreAndItsReportFolderLandTogether) {
  fs::create_directory(dir_ / "report");
  Put("report/index.html", "earlier page");
  Put("report/stale.js", "earlier script");
  Put("score.musicxml", "earlier score");
  {
    OutputSet outputs;
    outputs.AddFile(Path("score.musicxml"), "new score");
    host::support::StagedFolder& folder = outputs.AddFolder(Path("report/"));
    folder.WriteFile("index.html", "new page");
    // Staged, not yet in place.
    EXPECT_EQ(Read("score.musicxml"), "earlier score");
    EXPECT_EQ(Read("report/index.html"), "earlier page");
    outputs.Commit();
  }
  EXPECT_EQ(Read("score.musicxml"), "new score");
  EXPECT_EQ(Names(dir_ / "report"), (std::set<std::string>{"index.html"}));  // replaced whole
  EXPECT_EQ(Read("report/index.html"), "new page");
  EXPECT_EQ(Names(), (std::set<std::string>{"report", "score.musicxml"}));

  // Not committed: nothing changes and nothing is left.
  {
    OutputSet outputs;
    outputs.AddFile(Path("score.musicxml"), "never");
    outputs.AddFolder(Path("report")).WriteFile("index.html", "never");
  }
  EXPECT_EQ(Read("score.musicxml"), "new score");
  EXPECT_EQ(Read("report/index.html"), "new page");
  EXPECT_EQ(Names(), (std::set<std::string>{"report", "score.musicxml"}));
}

// The second rename fails (the score's place became a folder meanwhile):
// the report already in place is put back as it was, an earlier one or
// none.
TEST_F(OutputFileTest, WhenOneOutputCannotLandTheOthersArePutBack) {
  fs::create_directory(dir_ / "report");
  Put("report/index.html", "earlier page");
  for (const char* report : {"report", "new-report"}) {
    {
      OutputSet outputs;
      outputs.AddFile(Path("score.musicxml"), "new score");
      outputs.AddFolder(Path(report)).WriteFile("index.html", "new page");
      fs::create_directory(dir_ / "score.musicxml");
      Put("score.musicxml/someone-elses", "x");
      EXPECT_THROW(outputs.Commit(), FileError) << report;
    }
    EXPECT_EQ(Read("report/index.html"), "earlier page") << report;
    EXPECT_EQ(Names(dir_ / "report"), (std::set<std::string>{"index.html"})) << report;
    EXPECT_EQ(Names(dir_ / "score.musicxml"), (std::set<std::string>{"someone-elses"})) << report;
    EXPECT_EQ(Names(), (std::set<std::string>{"report", "score.musicxml"})) << report;
    fs::remove_all(dir_ / "score.musicxml");
  }
}

// Files and folders another process wrote into a staging folder beside
// their places land as the set's own do.
TEST_F(OutputFileTest, WhatAnotherProcessStagedLandsTheSameWay) {
  fs::create_directories(dir_ / ".staging/report");
  Put(".staging/score.musicxml", "staged score");
  Put(".staging/report/index.html", "staged page");
  fs::create_directory(dir_ / "report");
  Put("report/old.html", "earlier page");
  Put("score.musicxml", "earlier score");
  {
    OutputSet outputs;
    outputs.AdoptFile(Path("score.musicxml"), dir_ / ".staging/score.musicxml");
    outputs.AdoptFolder(Path("report"), dir_ / ".staging/report");
    outputs.Commit();
  }
  EXPECT_EQ(Read("score.musicxml"), "staged score");
  EXPECT_EQ(Names(dir_ / "report"), (std::set<std::string>{"index.html"}));
  EXPECT_EQ(Names(dir_ / ".staging"), (std::set<std::string>{}));
  EXPECT_EQ(Names(), (std::set<std::string>{".staging", "report", "score.musicxml"}));
  ExpectRefused([&] { OutputSet().AdoptFile(Path("report"), dir_ / ".staging/none"); }, "it is a folder");
}

TEST_F(OutputFileTest, OutputsThatMeetAreRefused) {
  OutputSet outputs;
  outputs.AddFile(Path("score.musicxml"), "x");
  outputs.AddFolder(Path("report"));
  ExpectRefused([&] { outputs.AddFile(Path("./score.musicxml"), "x"); }, "is named twice");
  ExpectRefused([&] { outputs.AddFile(Path("report/index.html"), "x"); }, "lies inside the folder");
  ExpectRefused([&] { outputs.AddFolder(Path("score.musicxml")); }, "is named twice");
  Put("notes.txt", "kept");
  ExpectRefused([&] { outputs.AddFolder(Path("notes.txt")); }, "it is a file");
  ExpectRefused(
      [&] {
        outputs.AddFile("-", "x");
        outputs.AddFile("-", "y");
      },
      "standard output is named twice");
}

#if !defined(_WIN32)
// A signal while outputs are staged (from outside, or a crash): the
// temporaries go, and the signal still ends the program.
TEST_F(OutputFileTest, ASignalRemovesWhatIsStaged) {
  Put("score.musicxml", "earlier score");
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps the crash signals, to report a crash its own way.
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};
#else
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGSEGV};
#endif
  for (const int signal : signals) {
    EXPECT_EXIT(
        {
          OutputSet outputs;
          outputs.AddFile(Path("score.musicxml"), "new score");
          outputs.AddFolder(Path("report")).WriteFile("index.html", "new page");
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
    EXPECT_EQ(Names(), (std::set<std::string>{"score.musicxml"})) << signal;
    EXPECT_EQ(Read("score.musicxml"), "earlier score");
  }
}
#endif

}  // namespace

// Input files: read whole when they are regular files, refused at once
// otherwise, without waiting on a FIFO that has no writer.
#include "host/support/InputFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/support/FileError.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

TEST(InputFileTest, OnlyRegularFilesAreRead) {
  const fs::path dir = fs::temp_directory_path() / "qx-input-test";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  // The explicit length keeps the embedded NUL and the byte after it, which a constructor from a C
  // string would drop, so a match shows the file was read whole and as raw bytes.
  const std::string bytes("<score/>\r\n\0\xFF", 12);
  std::ofstream(dir / "score.musicxml", std::ios::binary) << bytes;
  std::ofstream(dir / "empty.musicxml", std::ios::binary).close();
  struct Case {
    std::string name;
    std::string readsAs;  // or the refusal
    bool refused;
  };
  std::vector<Case> cases = {
      {"score.musicxml", bytes, false},
      {"empty.musicxml", "", false},
      {"folder", "is a folder", true},
      {"none.musicxml", "cannot open the file", true},
  };
#if !defined(_WIN32)
  // A link to a regular file is read through to the bytes of its target.
  fs::create_symlink(dir / "score.musicxml", dir / "link.musicxml");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: opening it would wait
  cases.push_back({"link.musicxml", bytes, false});
  cases.push_back({"fifo", "is a FIFO", true});
  // Creating a device node needs root, so the character-device case is added only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod((dir / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);  // endless
    cases.push_back({"zero", "is a character device", true});
  }
#endif
  for (const Case& c : cases) {
    try {
      // Each case either returns the contents or throws FileError. For a refusal, readsAs holds
      // part of the expected message.
      const std::string read = host::support::ReadInputFile((dir / c.name).string());
      EXPECT_FALSE(c.refused) << c.name;
      EXPECT_EQ(read, c.readsAs) << c.name;
    } catch (const host::support::FileError& error) {
      EXPECT_TRUE(c.refused) << c.name << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.readsAs), std::string::npos) << error.what();
      // rfind from position 0 can match only at the start, so the message must begin with the
      // file's path.
      EXPECT_EQ(std::string(error.what()).rfind((dir / c.name).string(), 0), 0u)
          << "names the file: " << error.what();
    }
  }
  fs::remove_all(dir);
}

}  // namespace

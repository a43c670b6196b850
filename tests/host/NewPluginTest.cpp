// quavix-host new-plugin: which names it takes, what the project it writes
// holds, and that it writes the whole project into a new folder or nothing.
#include "host/newplugin/NewPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/support/FileError.h"
#include "host/support/OutputFile.h"

namespace {

namespace fs = std::filesystem;
using host::newplugin::ProjectFile;
using host::newplugin::ProjectFiles;

TEST(NewPluginTest, NamesAreLettersDigitsAndUnderscoresStartingWithALetter) {
  // The longest accepted name has 48 characters; one more is refused below.
  for (const std::string& name :
       std::vector<std::string>{"a", "octave_up", "Drop2nds", "x_1_", std::string(48, 'n')}) {
    EXPECT_EQ(host::newplugin::NameProblem(name), "") << name;
  }
  const struct {
    std::string name;
    const char* problem;  // a part of it
  } refused[] = {
      {"", "needs a name"},
      {std::string(49, 'n'), "at most 48 characters"},
      {"2nds", "begins with a letter"},
      {"_hidden", "begins with a letter"},
      {"octave-up", "only letters, digits and underscores"},
      {"octave up", "only letters, digits and underscores"},
      {"../up", "begins with a letter"},
      {"a/b", "only letters, digits and underscores"},
      {"na\xC3\xAFve", "only letters, digits and underscores"},
      {"test", "a name CMake keeps"},
      {"all", "a name CMake keeps"},
      {"ZERO_CHECK", "a name CMake keeps"},
  };
  // Each refusal is matched by part of its message. The first character is checked before the
  // rest: "../up" fails on its start, "a/b" fails on its characters, and the non-ASCII bytes of
  // the next name are refused as characters too.
  for (const auto& c : refused) {
    const std::string problem = host::newplugin::NameProblem(c.name);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
}

// The cases show Title splitting the name at underscores, dropping empty pieces, raising the first
// letter of each piece and joining them with spaces, while ClassName joins the same pieces without
// spaces. For example, "drop__2nds_" gives the pieces drop and 2nds, so "Drop 2nds" and
// "Drop2nds", and "Keep_CASE" keeps the case of the rest.
TEST(NewPluginTest, TheNameGivesTheMenuTitleAndTheClassName) {
  const struct {
    const char* name;
    const char* title;
    const char* className;
  } cases[] = {
      {"octave_up", "Octave Up", "OctaveUp"},
      {"x", "X", "X"},
      {"drop__2nds_", "Drop 2nds", "Drop2nds"},
      {"Keep_CASE", "Keep CASE", "KeepCASE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::newplugin::Title(c.name), c.title);
    EXPECT_EQ(host::newplugin::ClassName(c.name), c.className);
  }
}

// Returns a pointer into files for the entry with exactly this path, or null when no entry has it.
const ProjectFile* Find(const std::vector<ProjectFile>& files, const std::string& path) {
  const auto it =
      std::find_if(files.begin(), files.end(), [&](const ProjectFile& f) { return f.path == path; });
  return it == files.end() ? nullptr : &*it;
}

TEST(NewPluginTest, TheProjectHoldsEveryFileWithTheNameFilledIn) {
  // A folder with characters JSON must escape.
  const std::string sdk = "/opt/sdk \"1\"\\x/lib/cmake/QuavixPluginSDK";
  const std::vector<ProjectFile> files = ProjectFiles("octave_up", sdk);
  std::set<std::string> paths;
  for (const ProjectFile& file : files) {
    paths.insert(file.path);
    // Any @NAME@-style token left in a file would mean a placeholder was not filled in.
    EXPECT_FALSE(std::regex_search(file.text, std::regex("@[A-Z_]+@")))
        << file.path << " keeps a placeholder";
    // Only scripts/ci is marked executable.
    EXPECT_EQ(file.executable, file.path == "scripts/ci") << file.path;
  }
  // The set must match exactly, with no file missing and none extra.
  EXPECT_EQ(paths, (std::set<std::string>{".gitignore", "CMakeLists.txt", "CMakePresets.json", "README.md",
                                          "scripts/ci", "src/Command.cpp", "tests/CommandTest.cpp",
                                          "tests/scores/example.musicxml"}));
  const std::string& cmake = Find(files, "CMakeLists.txt")->text;
  EXPECT_NE(cmake.find("find_package(QuavixPluginSDK CONFIG REQUIRED)"), std::string::npos);
  EXPECT_NE(cmake.find("qx_add_plugin(octave_up SOURCES src/Command.cpp)"), std::string::npos);
  EXPECT_NE(cmake.find("qx_add_plugin_test(octave_up_tests SOURCES tests/CommandTest.cpp PLUGINS octave_up)"),
            std::string::npos);
  EXPECT_NE(Find(files, "CMakePresets.json")->text.find(R"("QuavixPluginSDK_DIR": "/opt/sdk \"1\"\\x/lib)"),
            std::string::npos);
  const std::string& command = Find(files, "src/Command.cpp")->text;
  EXPECT_NE(command.find("const FCPluginCommand kPluginCommand = {\n    \"Octave Up\",\n    \"Octave Up\","),
            std::string::npos);
  EXPECT_NE(Find(files, "tests/CommandTest.cpp")->text.find("OctaveUpTest() : PluginTest(\"octave_up\")"),
            std::string::npos);
}

TEST(NewPluginTest, MenuTextsOfTheLongestNameFitTheirFields) {
  // The longest valid name, 'a' followed by 47 'b's, gives a title of 48 characters, under the 64
  // the check allows.
  const std::string name = "a" + std::string(host::newplugin::kMaxNameLength - 1, 'b');
  ASSERT_EQ(host::newplugin::NameProblem(name), "");
  EXPECT_LT(host::newplugin::Title(name).size(), 64u);
}

// Each test works in its own folder under the temporary directory, named after the test and
// emptied before and after, so each run starts clean.
class NewPluginFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (std::string("qx-new-plugin-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every path below the test's folder, hidden ones too: a temporary left
  // behind shows.
  std::set<std::string> Tree() const {
    std::set<std::string> names;
    // Paths are made relative and written with forward slashes, so the sets compare the same on
    // every platform.
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      names.insert(fs::relative(entry.path(), dir_).generic_string());
    return names;
  }

  fs::path dir_;
};

TEST_F(NewPluginFolderTest, TheProjectLandsWholeInANewOrEmptyFolder) {
  const std::vector<ProjectFile> files = ProjectFiles("octave_up", "/sdk");
  fs::create_directory(dir_ / "empty");
  // There are three targets: a folder that does not exist yet, an empty one, and a new one inside
  // a parent that exists.
  for (const char* folder : {"new", "empty", "deeper/new"}) {
    SCOPED_TRACE(folder);
    if (std::string(folder) == "deeper/new") fs::create_directory(dir_ / "deeper");
    host::newplugin::WriteProject((dir_ / folder).string(), files);
    for (const ProjectFile& file : files) {
      std::ifstream in(dir_ / folder / file.path, std::ios::binary);
      // Files are read back as raw bytes, so each must match its text exactly, line endings
      // included.
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(text, file.text) << file.path;
    }
#if !defined(_WIN32)
    // The owner execute bit must be set on scripts/ci and clear on a plain file such as README.md.
    EXPECT_NE(fs::status(dir_ / folder / "scripts/ci").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(fs::status(dir_ / folder / "README.md").permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
  }
  for (const std::string& name : Tree()) EXPECT_EQ(name.find(".quavix-"), std::string::npos) << name;
}

TEST_F(NewPluginFolderTest, AFolderInUseIsRefusedAndAFailedWriteLeavesNothing) {
  const std::vector<ProjectFile> files = ProjectFiles("octave_up", "/sdk");
  fs::create_directory(dir_ / "full");
  std::ofstream(dir_ / "full" / "mine.txt") << "mine";
  std::ofstream(dir_ / "file") << "a file";
  // This is the tree before any write. After each refusal it must be the same, so nothing was
  // created, moved or left behind.
  const std::set<std::string> before = Tree();
  const struct {
    const char* folder;
    std::vector<ProjectFile> files;
    const char* message;
  } cases[] = {
      {"full", files, "is there already and not empty"},
      {"file", files, "is there already, and is not a folder"},
      // A file that would land outside its folder: nothing is written,
      // not even the files before it.
      {"escape", {files[0], {"../outside.txt", "x", false}}, "is not a file inside the folder"},
      {"absolute", {files[0], {"/outside.txt", "x", false}}, "is not a file inside the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    try {
      host::newplugin::WriteProject((dir_ / c.folder).string(), c.files);
      // Reaching this line means no FileError was thrown, which is a failure in every case here.
      ADD_FAILURE() << "not refused";
    } catch (const host::support::FileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(Tree(), before);
  }
}

}  // namespace

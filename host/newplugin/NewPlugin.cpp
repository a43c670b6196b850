/*
 * Turns a plug-in name into the text of a new project and writes that project out. NameProblem
 * checks the name first. Title and ClassName split the name at underscores through Words, and
 * ProjectFiles fills each embedded template's placeholders with those forms and with the SDK
 * folder. InstalledSdkPackage finds a default for that folder from where the program is installed.
 * WriteProject stages the files in an OutputSet and commits them only after every one is written.
 */
#include "host/newplugin/NewPlugin.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "host/newplugin/Templates.h"
#include "host/support/Escape.h"
#include "host/support/FileError.h"
#include "host/support/OutputFile.h"

namespace host::newplugin {
namespace {

namespace fs = std::filesystem;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The words of a name: its runs between underscores.
std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  // Runs of underscores count as one break, and leading or trailing ones add nothing, so "__a__b_"
  // gives {"a", "b"} and no word is ever empty.
  for (char c : name) {
    if (c == '_') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string Capitalised(std::string word) {
  // Words never yields an empty word, so word[0] exists; toupper gets the char as unsigned char
  // because a negative value is outside its domain.
  word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  return word;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not replaced again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string NameProblem(const std::string& name) {
  if (name.empty()) return "a plug-in needs a name";
  if (name.size() > kMaxNameLength) {
    return "a plug-in's name has at most " + std::to_string(kMaxNameLength) + " characters";
  }
  if (!IsLetter(name[0])) return "a plug-in's name begins with a letter";
  for (char c : name) {
    if (!IsLetter(c) && !IsDigit(c) && c != '_') {
      return "a plug-in's name holds only letters, digits and underscores (it names a CMake target and a "
             "C++ class)";
    }
  }
  // The targets CMake's generators make themselves.
  static const char* const kReserved[] = {"all",        "clean",      "help",          "install",
                                          "preinstall", "test",       "package",       "package_source",
                                          "depend",     "edit_cache", "rebuild_cache", "ALL_BUILD",
                                          "ZERO_CHECK", "RUN_TESTS",  "INSTALL",       "PACKAGE"};
  // The comparison is exact and case-sensitive, so "All" passes while "all" is refused.
  for (const char* reserved : kReserved) {
    if (name == reserved) return "\"" + name + "\" is a name CMake keeps for a target of its own";
  }
  return "";
}

std::string Title(const std::string& name) {
  std::string title;
  // Only each word's first character is raised: "drum__kit2" gives "Drum Kit2" here and "DrumKit2"
  // from ClassName.
  for (const std::string& word : Words(name)) {
    if (!title.empty()) title += ' ';
    title += Capitalised(word);
  }
  return title;
}

std::string ClassName(const std::string& name) {
  std::string result;
  for (const std::string& word : Words(name)) result += Capitalised(word);
  return result;
}

std::vector<ProjectFile> ProjectFiles(const std::string& name, const std::string& sdkPackageDir) {
  // The presets hold the folder inside a JSON string.
  const std::string json = support::JsonString(sdkPackageDir);
  // Drops the first and last characters of the JSON string, its quotes, and keeps the escapes
  // between them.
  const std::string sdkDir = json.substr(1, json.size() - 2);
  std::vector<ProjectFile> files;
  for (const TemplateFile& file : TemplateFiles()) {
    std::string text(reinterpret_cast<const char*>(file.bytes), file.size);
    ReplaceAll(text, "@NAME@", name);
    ReplaceAll(text, "@TITLE@", Title(name));
    // The class name stands as an identifier, so that the templates keep the
    // project's formatting.
    ReplaceAll(text, "QxTemplateClass", ClassName(name));
    ReplaceAll(text, "@SDK_DIR@", sdkDir);
    files.push_back({file.path, std::move(text), file.executable});
  }
  return files;
}

fs::path InstalledSdkPackage(const fs::path& program) {
  if (program.empty()) return {};
  // For /opt/q/bin/tool this is /opt/q/lib/cmake/QuavixPluginSDK.
  const fs::path package = program.parent_path().parent_path() / "lib" / "cmake" / "QuavixPluginSDK";
  std::error_code error;
  if (!fs::is_regular_file(package / "QuavixPluginSDKConfig.cmake", error)) return {};
  // On failure weakly_canonical sets `error` and returns an empty path, which reads as no package.
  return fs::weakly_canonical(package, error);
}

void WriteProject(const std::string& folder, const std::vector<ProjectFile>& files) {
  std::error_code error;
  // symlink_status, not status, so a symbolic link at the folder's place is not a directory here
  // and is refused rather than followed.
  const fs::file_status status = fs::symlink_status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw support::FileError(folder, "is there already, and is not a folder");
    // An error while listing the folder counts as not empty, so the folder is refused.
    if (!fs::is_empty(folder, error) || error) {
      throw support::FileError(folder, "is there already and not empty; a new project needs a new folder");
    }
  }
  support::OutputSet output;
  support::StagedFolder& staged = output.AddFolder(folder);
  for (const ProjectFile& file : files) staged.WriteFile(file.path, file.text, file.executable);
  output.Commit();
}

}  // namespace host::newplugin

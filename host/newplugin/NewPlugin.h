// A new plug-in project: its files made from the templates with the
// plug-in's name, written into a new folder whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host::newplugin {

// The longest name: the menu texts made from it stay well inside the 64
// bytes of their fields.
inline constexpr std::size_t kMaxNameLength = 48;

// Why `name` cannot name a plug-in (a letter, then letters, digits and
// underscores, at most kMaxNameLength of them, and none of the names
// CMake keeps for itself); empty when it can.
std::string NameProblem(const std::string& name);

// "octave_up" as a title ("Octave Up") and as a class name ("OctaveUp").
std::string Title(const std::string& name);
std::string ClassName(const std::string& name);

struct ProjectFile {
  std::string path;  // in the project, '/' between folders
  std::string text;
  bool executable = false;
};

// The project's files for a plug-in called `name`, whose CMake presets find
// the SDK's package in `sdkPackageDir` (a path, or a preset expression such
// as "$env{QUAVIX_SDK}/lib/cmake/QuavixPluginSDK").
std::vector<ProjectFile> ProjectFiles(const std::string& name, const std::string& sdkPackageDir);

// The package folder of the SDK that `program` was installed with
// (<prefix>/lib/cmake/QuavixPluginSDK beside <prefix>/bin/program), when
// it holds the package; empty otherwise.
std::filesystem::path InstalledSdkPackage(const std::filesystem::path& program);

// Writes the files into the folder `folder`, which must not exist or be
// empty: staged in a temporary folder beside it and renamed into place
// once all of it is written. Throws support::FileError naming the folder
// when it is refused or cannot be written; nothing is left then.
void WriteProject(const std::string& folder, const std::vector<ProjectFile>& files);

}  // namespace host::newplugin

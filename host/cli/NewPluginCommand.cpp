// quavix-host new-plugin: a new plug-in project, ready to build and test.
#include <iostream>

#include "host/cli/Commands.h"
#include "host/newplugin/NewPlugin.h"
#include "host/support/ProgramPath.h"

namespace host::cli {

// NAME is required and DIR is optional. The name's rules are not checked by the parser;
// RunNewPlugin refuses a bad name before writing anything.
void DefineNewPlugin(CLI::App& command, Options& options) {
  command
      .add_option("NAME", options.newPlugin.name,
                  "The plug-in's name: a letter, then letters, digits and underscores")
      ->required();
  command.add_option("DIR", options.newPlugin.folder, "The new project's folder (default: NAME)");
}

support::ExitStatus RunNewPlugin(Options& options) {
  const NewPluginOptions& settings = options.newPlugin;
  // A non-empty text from NameProblem means the name is refused, and the command exits before any
  // file is written.
  if (const std::string problem = newplugin::NameProblem(settings.name); !problem.empty()) {
    std::cerr << "quavix-host: new-plugin: " << problem << '\n';
    return support::kExitFailure;
  }
  // Example: the name Foo with no DIR writes the project into ./Foo.
  const std::string folder = settings.folder.empty() ? settings.name : settings.folder;
  // The SDK this program was installed with, or the one the environment names.
  const std::filesystem::path installed = newplugin::InstalledSdkPackage(support::ProgramPath());
  // Without an installed package, the project's presets get a path built from the QUAVIX_SDK
  // environment variable, which CMake expands through $env{} when a preset is used.
  const std::string sdk =
      installed.empty() ? "$env{QUAVIX_SDK}/lib/cmake/QuavixPluginSDK" : installed.generic_string();
  newplugin::WriteProject(folder, newplugin::ProjectFiles(settings.name, sdk));
  std::cout << "new-plugin: wrote the project of " << settings.name << " in " << folder << '\n';
  if (installed.empty())
    std::cout << "new-plugin: its native preset finds the SDK in $QUAVIX_SDK (set it to the SDK's prefix)\n";
  std::cout << "  cd " << folder
            << " && cmake --preset native && cmake --build --preset native && ctest --preset native\n";
  return support::kExitSuccess;
}

}  // namespace host::cli

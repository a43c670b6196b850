// quavix-host: a headless substitute for the notation program, which loads a
// plug-in module and drives its entry points.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <vector>

#include "host/cli/Commands.h"
#include "host/plugin/PluginModule.h"
#include "host/support/FileError.h"
#include "host/support/OutputFile.h"

namespace {

using host::support::ExitStatus;

// What the command printed must have reached standard output: a full disk
// or a closed pipe fails the command.
ExitStatus CheckStandardOutput(ExitStatus status) {
  try {
    host::support::FinishStandardOutput();
    return status;
  } catch (const host::support::FileError& error) {
    std::cerr << "quavix-host: " << error.what() << '\n';
    return status == host::support::kExitPlugin ? status : host::support::kExitFailure;
  }
}

ExitStatus Run(int argc, char** argv) {
  using namespace host::cli;
  Options options;
  options.argc = argc;
  options.argv = argv;
  options.defaultPlugin = host::DefaultPluginPath();
  CLI::App app{"Headless notation host: loads a plug-in module and runs it."};
  app.require_subcommand(1);
  // A word that begins with "/" is a path on every system (Wine hands a
  // program the Unix paths it is given), never an option.
  app.allow_windows_style_options(false);
  std::vector<CLI::App*> parsers;
  for (const Command& command : Commands()) {
    CLI::App* parser = app.add_subcommand(command.name, command.description);
    if (command.description[0] == '\0') parser->group("");
    command.define(*parser, options);
    parsers.push_back(parser);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? host::support::kExitSuccess : host::support::kExitFailure;
  }
  for (std::size_t i = 0; i < parsers.size(); ++i) {
    if (parsers[i]->parsed()) return Commands()[i].run(options);
  }
  return host::support::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // No way out but a message and a status: whatever goes wrong, the program
  // never ends on an uncaught exception's signal.
  ExitStatus status = host::support::kExitFailure;
  try {
    status = Run(argc, argv);
  } catch (const host::PluginError& error) {
    std::cerr << "quavix-host: " << error.what() << '\n';
    status = host::support::kExitPlugin;
  } catch (const std::bad_alloc&) {
    std::cerr << "quavix-host: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "quavix-host: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "quavix-host: an unexpected error\n";
  }
  return CheckStandardOutput(status);
}

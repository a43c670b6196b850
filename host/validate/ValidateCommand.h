// The validate command of quavix-host, and the hidden command that runs one
// of its tests in a process of its own.
#pragma once

#include <CLI/CLI.hpp>

#include "host/validate/Validator.h"

namespace host::validate {

class ValidateCommand {
 public:
  // Adds "validate" and "validate-test" to the program's commands;
  // defaultPlugin is the module used without --plugin.
  ValidateCommand(CLI::App& app, const std::string& defaultPlugin);
  bool Parsed() const;
  // Runs the command that was parsed; the process exit status.
  int Run();

 private:
  CLI::App* validate_;
  CLI::App* test_;
  Options options_;
  std::uint64_t seed_ = 0;
  std::string testName_;
};

}  // namespace host::validate

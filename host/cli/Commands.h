// quavix-host's commands: one table, a plain options struct for each
// command, and one exit status for all of them (support/ExitStatus.h).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/cli/InvokeSupervisor.h"
#include "host/report/NotationReport.h"
#include "host/support/ExitStatus.h"
#include "host/validate/Validator.h"
#include "interface/HostRecords.h"
#include "interface/HostTypes.h"

namespace host::cli {

struct MenuOptions {
  std::string plugin;
};

struct InvokeOptions {
  std::string plugin;
  std::vector<std::string> inputs;  // files and folders, as given
  std::string input;                // the one score this process reads
  std::string output;               // -o: the one input's output; empty: none given
  std::string measures;             // printed numbers "A-B" or "A"; empty: all
  std::string measureIndex;         // the same, counting measures from 1
  std::string from, to;             // "M:B": printed measure and beat
  std::string parts;                // "NAME[,NAME...]"
  std::string staves;               // "ITEM[,ITEM...]": slots A-B or A, or PART:N
  std::int32_t startPosition = 0;
  std::int32_t endPosition = quavix::kEndOfMeasure;
  bool json = false;    // changes and summary as JSON lines
  bool dryRun = false;  // everything computed and printed, nothing written
  // Many inputs.
  std::string outputDirectory;
  bool inPlace = false;
  std::string backupSuffix;  // with inPlace: the original kept beside it under this suffix
  unsigned jobs = 0;         // 0: as many as the machine has cores
  std::string shard;         // "I/N"
  std::string hiddenLayers;  // "L[,L...]", 1 to 4 as a user counts them
  std::uint32_t hostVersion = quavix::kInterfaceVersion;
  std::string answer = "no";  // to every message box that asks
  bool quiet = false;
  report::ReportOptions report;
  IsolationOptions isolation;  // of the worker that runs the plug-in
};

struct DumpOptions {
  std::string input;
  bool json = false;
};

struct NewPluginOptions {
  std::string name;
  std::string folder;  // empty: the name
};

struct ValidateOptions {
  validate::Options run;
};

// The hidden command that runs one test of validate in a process of its own.
struct ValidateTestOptions {
  std::string plugin;
  std::uint64_t seed = 0;
  std::string test;
};

struct Options {
  // The command line as given, for a command that starts this program
  // again to run the plug-in in a worker.
  int argc = 0;
  char** argv = nullptr;
  std::string defaultPlugin;  // the Drop 2nds module beside this program
  MenuOptions menu;
  InvokeOptions invoke;
  DumpOptions dump;
  NewPluginOptions newPlugin;
  ValidateOptions validate;
  ValidateTestOptions validateTest;
};

struct Command {
  const char* name;
  const char* description;  // empty: a command of the program's own, left out of the help
  // Adds the command's options, bound to its part of Options.
  void (*define)(CLI::App& command, Options& options);
  support::ExitStatus (*run)(Options& options);
};

std::span<const Command> Commands();

// What the reader kept without making anything of it, for the user.
void PrintWarnings(const musicxml::ImportedScore& score);

// Each command's pair, in its own file.
void DefineMenu(CLI::App& command, Options& options);
support::ExitStatus RunMenu(Options& options);
void DefineInvoke(CLI::App& command, Options& options);
support::ExitStatus RunInvoke(Options& options);
void DefineDump(CLI::App& command, Options& options);
support::ExitStatus RunDump(Options& options);
void DefineNewPlugin(CLI::App& command, Options& options);
support::ExitStatus RunNewPlugin(Options& options);
void DefineValidate(CLI::App& command, Options& options);
support::ExitStatus RunValidate(Options& options);
void DefineValidateTest(CLI::App& command, Options& options);
support::ExitStatus RunValidateTest(Options& options);

}  // namespace host::cli

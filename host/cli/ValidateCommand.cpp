// quavix-host validate, and the hidden command that runs one of its tests
// in a process of its own.
#include <filesystem>
#include <iostream>

#include "host/cli/Commands.h"
#include "host/isolation/Supervisor.h"
#include "host/isolation/WorkerChannel.h"
#include "host/support/NumberOptions.h"
#include "host/support/OutputFile.h"
#include "host/validate/PluginTest.h"

namespace host::cli {

void DefineValidate(CLI::App& command, Options& options) {
  validate::Options& run = options.validate.run;
  // The default is stored before the option is added, so a command line without --plugin keeps
  // options.defaultPlugin.
  run.pluginPath = options.defaultPlugin;
  command.add_option("--plugin", run.pluginPath,
                     "Plug-in module file (default: the Drop 2nds module beside this program)");
  // The helper bounds the value to 1 through kMaxLevel.
  support::AddWholeNumberOption(command, "--level", run.level, 1, validate::kMaxLevel,
                                "Strictness, 1 to 5 (default 5): each level adds tests");
  support::AddUnsignedOption(command, "--seed", run.seed,
                             "Seed of the first run (default: from the clock); run n uses seed + n - 1");
  CLI::Option* runs = support::AddWholeNumberOption(command, "--runs", run.runs, 1, 1000000,
                                                    "Runs, each on new documents (default 1)");
  CLI::Option* time = support::AddDecimalOption(command, "--time", run.seconds, 0.001, 1.0e7,
                                                "Keep starting runs for this many seconds");
  // --runs fixes a number of runs and --time a span of time, so only one of them may be given.
  runs->excludes(time);
  support::AddDecimalOption(command, "--timeout", run.timeout, 0.1, 86400.0,
                            "Time limit of one test in seconds (default 10)");
  // The upper bound of 1 << 30 MiB keeps the value within range; 0 means no limit.
  support::AddWholeNumberOption(command, "--memory-limit", run.memoryLimitMiB, std::uint64_t{0},
                                std::uint64_t{1} << 30,
                                "Memory limit of one test's process in MiB (default 2048; 0: none)");
  command.add_flag("--json", run.json, "Report as JSON on standard output");
  command.add_option("--junit", run.junitPath, "Also write a JUnit XML report to this file");
}

support::ExitStatus RunValidate(Options& options) {
  validate::Options& run = options.validate.run;
  std::error_code error;
  // The error_code overload does not throw; a path that is missing, unreadable or not a regular
  // file is reported as the plug-in's problem.
  if (!std::filesystem::is_regular_file(run.pluginPath, error)) {
    std::cerr << "quavix-host: plug-in module not found: " << run.pluginPath << '\n';
    return support::kExitPlugin;
  }
  if (!run.junitPath.empty()) {
    // Refused before the tests run, not after: a folder, a socket, no folder
    // to write it in.
    const support::OutputTarget target = support::ResolveOutputFile(run.junitPath);
    const std::filesystem::path parent = std::filesystem::absolute(target.path, error).parent_path();
    // Only a kReplace target is checked for a parent folder; other kinds that ResolveOutputFile
    // returns pass unchanged. Example: --junit out/report.xml with no out folder fails here,
    // before any test runs.
    if (target.kind == support::OutputTarget::Kind::kReplace &&
        (error || !std::filesystem::is_directory(parent, error))) {
      std::cerr << "quavix-host: --junit: no folder " << parent.string() << " to write the report in\n";
      return support::kExitFailure;
    }
  }
  // Each test runs in a process of this program started again, so without its own path no test
  // could start.
  run.program = isolation::OwnProgramPath();
  if (run.program.empty()) {
    std::cerr << "quavix-host: cannot find this program's own file to run the tests with\n";
    return support::kExitFailure;
  }
  try {
    // Validate's integer result becomes the exit status as it is.
    return static_cast<support::ExitStatus>(validate::Validate(run, std::cout, std::cerr));
  } catch (const std::exception& failure) {  // the scratch folder, a worker that cannot be started
    std::cerr << "quavix-host: validate: host error (the host's own trouble, not the plug-in's): "
              << failure.what() << '\n';
    return support::kExitFailure;
  }
}

// This command is hidden and all three options are required. --test is checked against the known
// test names during parsing, so RunTest only ever gets a name that Find recognises.
void DefineValidateTest(CLI::App& command, Options& options) {
  ValidateTestOptions& test = options.validateTest;
  command.add_option("--plugin", test.plugin)->required();
  support::AddUnsignedOption(command, "--seed", test.seed, "")->required();
  command.add_option("--test", test.test)->required()->check([](const std::string& name) {
    return validate::PluginTest::Find(name) != nullptr ? std::string() : "no test named " + name;
  });
}

support::ExitStatus RunValidateTest(Options& options) {
  const ValidateTestOptions& test = options.validateTest;
  try {
    // The channel to the supervisor is opened first, because PrepareWorker takes it. A HostError
    // from opening it, preparing the worker or the test itself ends with the host's failure
    // status, not the plug-in's.
    isolation::WorkerChannel& channel = isolation::WorkerChannel::Open();
    isolation::PrepareWorker(channel);
    return static_cast<support::ExitStatus>(validate::RunTest(test.plugin, test.test, test.seed, channel));
  } catch (const isolation::HostError& error) {
    std::cerr << "quavix-host: validate-test: " << error.what() << '\n';
    return support::kExitFailure;
  }
}

}  // namespace host::cli

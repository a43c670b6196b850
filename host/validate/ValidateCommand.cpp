/*
 * Registers the validate command and its hidden validate-test counterpart on one CLI11 app. Both
 * parse into the same options_, seed_ and testName_, and Run acts on whichever was parsed.
 * validate checks its inputs and hands options_ to Validate, which starts this same program as
 * validate-test once per test. validate-test opens the worker channel and runs that one test.
 */
#include "host/validate/ValidateCommand.h"

#include <filesystem>
#include <iostream>

#include "host/isolation/Supervisor.h"
#include "host/isolation/WorkerChannel.h"
#include "host/validate/PluginTest.h"

namespace host::validate {

ValidateCommand::ValidateCommand(CLI::App& app, const std::string& defaultPlugin) {
  options_.pluginPath = defaultPlugin;
  validate_ = app.add_subcommand("validate",
                                 "Test a plug-in: every entry point, on generated documents, with faults");
  validate_->add_option("--plugin", options_.pluginPath,
                        "Plug-in module file (default: the Drop 2nds module beside this program)");
  validate_->add_option("--level", options_.level, "Strictness, 1 to 5 (default 5): each level adds tests")
      ->check(CLI::Range(1, kMaxLevel));
  validate_->add_option("--seed", seed_,
                        "Seed of the first run (default: from the clock); run n uses seed + n - 1");
  CLI::Option* runs =
      validate_->add_option("--runs", options_.runs, "Runs, each on new documents (default 1)")
          ->check(CLI::Range(1, 1000000));
  CLI::Option* time =
      validate_->add_option("--time", options_.seconds, "Keep starting runs for this many seconds")
          ->check(CLI::Range(0.001, 1.0e7));
  // Giving both --runs and --time is a parse error; with neither, options_.seconds stays 0 and the
  // run count decides.
  runs->excludes(time);
  validate_->add_option("--timeout", options_.timeout, "Time limit of one test in seconds (default 10)")
      ->check(CLI::Range(0.1, 86400.0));
  // The upper bound, 2^30 MiB, still fits in 64 bits once Validate shifts it to bytes (2^50).
  validate_
      ->add_option("--memory-limit", options_.memoryLimitMiB,
                   "Memory limit of one test's process in MiB (default 2048; 0: none)")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{1} << 30));
  validate_->add_flag("--json", options_.json, "Report as JSON on standard output");
  validate_->add_option("--junit", options_.junitPath, "Also write a JUnit XML report to this file");

  test_ = app.add_subcommand("validate-test", "");  // no description: hidden from the help
  test_->group("");
  // Every option of validate-test is required, because Validate's argument list always supplies
  // all three.
  test_->add_option("--plugin", options_.pluginPath)->required();
  test_->add_option("--seed", seed_)->required();
  test_->add_option("--test", testName_)->required()->check([](const std::string& name) {
    // A CLI11 check accepts on an empty string; an unknown test name fails parsing with this
    // message.
    return PluginTest::Find(name) != nullptr ? std::string() : "no test named " + name;
  });
}

bool ValidateCommand::Parsed() const { return validate_->parsed() || test_->parsed(); }

int ValidateCommand::Run() {
  if (test_->parsed()) {
    try {
      // A HostError from opening or preparing the channel, or from the test itself, gives exit
      // status 2.
      isolation::WorkerChannel& channel = isolation::WorkerChannel::Open();
      isolation::PrepareWorker(channel);
      return RunTest(options_.pluginPath, testName_, seed_, channel);
    } catch (const isolation::HostError& error) {
      std::cerr << "quavix-host: validate-test: " << error.what() << '\n';
      return 2;
    }
  }
  // seed_ reaches options_.seed only when --seed was given. Otherwise the optional stays empty and
  // Validate takes a seed from the clock, while an explicit --seed 0 is kept.
  if (validate_->count("--seed") > 0) options_.seed = seed_;
  std::error_code error;
  // The error_code overload keeps a bad path from throwing; a missing file or a directory gives
  // exit status 3.
  if (!std::filesystem::is_regular_file(options_.pluginPath, error)) {
    std::cerr << "quavix-host: plug-in module not found: " << options_.pluginPath << '\n';
    return 3;
  }
  if (!options_.junitPath.empty()) {
    // This is checked before any test runs rather than after them all; a bare file name such as
    // report.xml resolves to the current folder.
    const std::filesystem::path parent = std::filesystem::absolute(options_.junitPath, error).parent_path();
    if (error || !std::filesystem::is_directory(parent, error)) {
      std::cerr << "quavix-host: --junit: no folder " << parent.string() << " to write the report in\n";
      return 2;
    }
  }
  // Validate runs each test by starting this program again, so it needs its own path.
  options_.program = isolation::OwnProgramPath();
  if (options_.program.empty()) {
    std::cerr << "quavix-host: cannot find this program's own file to run the tests with\n";
    return 2;
  }
  try {
    return Validate(options_, std::cout, std::cerr);
  } catch (const std::exception& failure) {  // the scratch folder, a worker that cannot be started
    std::cerr << "quavix-host: validate: host error (the host's own trouble, not the plug-in's): "
              << failure.what() << '\n';
    return 2;
  }
}

}  // namespace host::validate

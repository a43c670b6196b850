/// @file
/// A GoogleTest fixture whose every test loads a plug-in module afresh.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "testkit/PluginHost.h"

namespace qx::testkit {

/// The base of a plug-in's tests: each test gets the module freshly loaded
/// (its bindings and static state start empty) and ends with the host's
/// contract checked a last time. Name the plug-in as qx_add_plugin_test
/// was given it:
///
///     class TransposeTest : public qx::testkit::PluginTest {
///      protected:
///       TransposeTest() : PluginTest("transpose") {}
///     };
///
///     TEST_F(TransposeTest, RaisesTheSelection) {
///       Plugin().Open(qx::testkit::ScoreBuilder().Staves({1}).Measures(1).Chord(1, 1, 0, 0, {"C4"}));
///       Run(qx::testkit::Region::Whole());
///       EXPECT_EQ(Plugin().Notes().Pitches(1, 1, 0, 0), (std::vector<std::string>{"D4"}));
///     }
class PluginTest : public ::testing::Test {
 protected:
  /// `name`: the plug-in's name, as PluginHost::ModulePath takes it.
  explicit PluginTest(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    try {
      host_ = std::make_unique<PluginHost>(PluginHost::ModulePath(name_));
    } catch (const TestKitError& error) {
      FAIL() << error.what();
    }
  }
  void TearDown() override {
    if (host_ == nullptr) return;
    const std::vector<std::string> violations = host_->Close();
    EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
    host_.reset();
  }

  /// The loaded module and the host it runs in.
  PluginHost& Plugin() { return *host_; }

  /// Runs the command on the region and expects it to answer that it ran
  /// and to keep the host's contract; returns what the run did.
  RunResult Run(const Region& region = Region::Whole()) {
    RunResult result = host_->Run(region);
    EXPECT_EQ(result.answer, 1) << "the command did not run";
    EXPECT_TRUE(result.violations.empty()) << ::testing::PrintToString(result.violations);
    return result;
  }

 private:
  std::string name_;
  std::unique_ptr<PluginHost> host_;
};

}  // namespace qx::testkit

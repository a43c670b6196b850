/// @file
/// A plug-in module loaded into the test program, which acts as the host.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/Notes.h"
#include "testkit/ScoreBuilder.h"

namespace host {
class Document;
class PluginModule;
}  // namespace host

namespace qx::testkit {

/// What the kit cannot do as asked: a module that does not load, a file
/// that does not read, a score that does not build. The message says why.
class TestKitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The part of the score a command runs on: staves by slot (1 for the
/// first staff in score order), measures from 1, optionally cut at a
/// position in the first measure and one in the last.
struct Region {
  int firstSlot = 1;
  int firstMeasure = 1;
  int lastSlot = 0;     ///< 0: the last staff
  int lastMeasure = 0;  ///< 0: the last measure
  std::int32_t startPosition = 0;
  std::int32_t endPosition = 0x7FFFFFFF;  ///< past every entry of the last measure

  /// The whole score.
  static Region Whole() { return {}; }
  /// Slots `firstSlot` to `lastSlot`, measures `firstMeasure` to
  /// `lastMeasure`, whole measures.
  static Region Cells(int firstSlot, int firstMeasure, int lastSlot, int lastMeasure) {
    return {firstSlot, firstMeasure, lastSlot, lastMeasure};
  }
  /// The same region, from `position` in its first measure on.
  Region From(std::int32_t position) const {
    Region cut = *this;
    cut.startPosition = position;
    return cut;
  }
  /// The same region, up to `position` in its last measure.
  Region To(std::int32_t position) const {
    Region cut = *this;
    cut.endPosition = position;
    return cut;
  }
};

/// One menu command of the module, as its enumerate entry point gave it.
struct MenuItem {
  std::string longName;
  std::string shortName;
  std::string description;
};

/// What one run of the command did, as the host saw it.
struct RunResult {
  /// What the invoke entry point answered (1: the command ran).
  std::int32_t answer = 0;
  /// The host's contract, checked after the run: every frame lent given
  /// back exactly once, no frame header changed, nothing written past a
  /// frame, no edit ended without a start or left open. One line each
  /// broken rule; empty when the command kept them all.
  std::vector<std::string> violations;

  bool Ok() const { return answer == 1 && violations.empty(); }
};

/// A plug-in module loaded into this program as into the host. The
/// program must export the host functions (qx_add_plugin_test sees to it).
/// The host's state is the program's own, so one PluginHost at a time.
///
///     qx::testkit::PluginHost plugin(qx::testkit::PluginHost::ModulePath("my_plugin"));
///     plugin.Open(score);
///     EXPECT_TRUE(plugin.Run(qx::testkit::Region::Whole()).Ok());
///     EXPECT_EQ(plugin.Notes().Pitches(1, 1, 0, 0), (std::vector<std::string>{"D4", "F#4"}));
class PluginHost {
 public:
  /// Loads the module file and makes the version handshake; throws
  /// TestKitError when it does not load, lacks an entry point or refuses
  /// the host.
  explicit PluginHost(const std::string& modulePath);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  /// The file of a module qx_add_plugin_test was given, by its name (the
  /// plug-in target's name, or the file's name without "lib" and its
  /// extension): the environment variable QX_PLUGIN_<name> holds it.
  /// Throws TestKitError when it is not set.
  static std::string ModulePath(const std::string& name);

  /// The menu commands: the module's init and enumerate entry points, as
  /// the host calls them at start-up.
  std::vector<MenuItem> Menu();

  /// Makes the score the open document, in place of any before.
  void Open(const ScoreBuilder& score);
  /// Reads a MusicXML file (.musicxml, .xml or compressed .mxl) as
  /// `quavix-host invoke` does, and makes it the open document. Throws
  /// TestKitError when it does not read, or when this build of the kit
  /// reads no MusicXML.
  void OpenMusicXml(const std::string& path);
  /// Whether this build of the kit reads MusicXML.
  static bool ReadsMusicXml();

  /// Runs the command on the region of the open document, then checks the
  /// host's contract (see RunResult).
  RunResult Run(const Region& region);
  /// The user's answer to every message box that asks: yes or (default) no.
  void AnswerYes(bool yes);
  /// What the command showed the user (message boxes and alerts), a line each.
  std::vector<std::string> Messages() const;

  /// The open document's entries, read back now.
  testkit::Notes Notes() const;

  /// Unloads the module (its terminate entry point is not called: a test
  /// calls it through Module() when it wants it), and checks the host's
  /// contract a last time: the violations no Run has reported yet. The
  /// destructor does the same when Close was not called, and drops them.
  std::vector<std::string> Close();

  /// The host's own objects, for tests that look below the kit; they need
  /// the host's headers (host/document/Document.h, host/plugin/PluginModule.h).
  host::PluginModule& Module();
  host::Document& Document();

 private:
  // The violations the host recorded since the last check, after ending
  // the run (frames still lent are taken back, open edits undone).
  std::vector<std::string> NewViolations();

  std::unique_ptr<host::PluginModule> module_;
  std::unique_ptr<std::ostringstream> messages_;
  std::size_t violationsSeen_ = 0;
};

}  // namespace qx::testkit

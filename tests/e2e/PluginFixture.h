// The project's end-to-end tests load the built plug-in files through the
// test kit, as a plug-in developer's tests do; this adds what they look at
// below the kit: the module's entry points, the host's session and
// document, and entries as records.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/api/ExportTable.h"
#include "host/document/DocumentBuilder.h"
#include "host/document/Session.h"
#include "host/plugin/PluginModule.h"
#include "support/SessionFixture.h"
#include "testkit/PluginTest.h"

namespace qxtest {

class PluginTest : public qx::testkit::PluginTest {
 protected:
  // The plug-in's target name.
  explicit PluginTest(const char* name) : qx::testkit::PluginTest(name) {}

  void SetUp() override {
    qx::testkit::PluginTest::SetUp();
    if (!HasFatalFailure()) plugin = &Plugin().Module();
  }

  host::Session& session() { return host::Session::Current(); }
  host::Document& document() { return session().document(); }
  void Open(const host::DocumentBuilder& builder) { session().Open(builder.Build()); }
  void Invoke(EREGION region) { EXPECT_EQ(plugin->Invoke(&region), 1); }
  const EXENTRY& Entry(int staff, int measure, int layer, int index) {
    return document().Entries(staff, measure, layer)[static_cast<std::size_t>(index)];
  }
  static std::vector<short> Displacements(const EXENTRY& entry) {
    std::vector<short> result;
    for (int i = 0; i < entry.noteCount; ++i) result.push_back(entry.notes[i].displacement);
    return result;
  }

  host::PluginModule* plugin = nullptr;
};

}  // namespace qxtest

/// @file
/// The test kit for plug-ins: everything a plug-in's tests include.
///
/// A test program made with qx_add_plugin_test acts as the host: it loads
/// the plug-in module as the host does (PluginHost), opens a score built in
/// a few lines (ScoreBuilder) or read from a MusicXML file, runs the
/// command on a region, reads the notes back spelled (Notes), and checks
/// the host's contract after every run. PluginTest is a GoogleTest fixture
/// over all of it.
#pragma once

#include "testkit/Notes.h"
#include "testkit/PluginHost.h"
#include "testkit/PluginTest.h"
#include "testkit/ScoreBuilder.h"

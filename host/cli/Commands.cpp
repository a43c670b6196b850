/*
 * Holds the program's commands in one table: each entry pairs a name and its help text with a
 * function that defines its options and one that runs it. Commands() exposes that table as a span.
 */
#include "host/cli/Commands.h"

namespace host::cli {

namespace {

// validate-test has an empty description, which keeps this command of the program's own out of the
// help.
constexpr Command kCommands[] = {
    {"menu", "List the menu items the plug-in offers", DefineMenu, RunMenu},
    {"invoke", "Run the plug-in's command on a MusicXML score", DefineInvoke, RunInvoke},
    {"dump", "Show the host's document as read from a MusicXML score", DefineDump, RunDump},
    {"new-plugin", "Start a plug-in project: the module's source, its tests, CMake presets, a CI script",
     DefineNewPlugin, RunNewPlugin},
    {"validate", "Test a plug-in: every entry point, on generated documents, with faults", DefineValidate,
     RunValidate},
    {"validate-test", "", DefineValidateTest, RunValidateTest},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

}  // namespace host::cli

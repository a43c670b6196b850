#include "host/cli/Commands.h"

#include <iostream>

namespace host::cli {

namespace {

#if !defined(QX_HAVE_MUSICXML)
// Without the MusicXML libraries (the Windows cross build) the commands that
// read scores still exist, and say why they cannot run.
void DefineWithoutMusicXml(CLI::App& command, Options&) { command.allow_extras(); }

support::ExitStatus RunWithoutMusicXml(Options&) {
  std::cerr << "quavix-host: this build of quavix-host reads no MusicXML (it was built without pugixml and "
               "libzip)\n";
  return support::kExitFailure;
}
#endif

constexpr Command kCommands[] = {
    {"menu", "List the menu items the plug-in offers", DefineMenu, RunMenu},
#if defined(QX_HAVE_MUSICXML)
    {"invoke", "Run the plug-in's command on a MusicXML score", DefineInvoke, RunInvoke},
    {"dump", "Show the host's document as read from a MusicXML score", DefineDump, RunDump},
#else
    {"invoke", "Not in this build: it reads no MusicXML", DefineWithoutMusicXml, RunWithoutMusicXml},
    {"dump", "Not in this build: it reads no MusicXML", DefineWithoutMusicXml, RunWithoutMusicXml},
#endif
    {"new-plugin", "Start a plug-in project: the module's source, its tests, CMake presets, a CI script",
     DefineNewPlugin, RunNewPlugin},
    {"validate", "Test a plug-in: every entry point, on generated documents, with faults", DefineValidate,
     RunValidate},
    {"validate-test", "", DefineValidateTest, RunValidateTest},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

}  // namespace host::cli

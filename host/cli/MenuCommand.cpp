// quavix-host menu: the menu items a plug-in offers.
#include <cstdio>
#include <iostream>

#include "host/cli/Commands.h"
#include "host/plugin/PluginModule.h"

namespace host::cli {

namespace {

// A module that keeps offering items is broken; stop listing after this many.
constexpr int kMaxMenuItems = 256;

// Prints a fixed-length text field: its bytes up to the first zero byte, or
// all of them when the field has no terminator.
void PrintField(const char* label, const char* field, std::size_t size) {
  std::size_t length = 0;
  while (length < size && field[length] != '\0') ++length;
  std::cout << "  " << label << ": ";
  std::cout.write(field, static_cast<std::streamsize>(length));
  std::cout << '\n';
}

}  // namespace

void DefineMenu(CLI::App& command, Options& options) {
  options.menu.plugin = options.defaultPlugin;
  command.add_option("--plugin", options.menu.plugin,
                     "Plug-in module file (default: the Drop 2nds module beside this program)");
}

support::ExitStatus RunMenu(Options& options) {
  PluginModule plugin(options.menu.plugin);
  const std::uint32_t answered = plugin.Version(quavix::kInterfaceVersion);
  std::uint32_t initFlags = 0;
  const std::int32_t initResult = plugin.Init(&initFlags);
  std::printf("plug-in: %s\n", plugin.Path().c_str());
  std::printf("version: 0x%08X\n", static_cast<unsigned>(answered));
  std::printf("init: %d, flags 0x%08X\n", static_cast<int>(initResult), static_cast<unsigned>(initFlags));
  std::fflush(stdout);
  int index = 0;
  for (; index < kMaxMenuItems; ++index) {
    EMENUITEM item{};
    if (plugin.Enumerate(index, &item) == 0) break;
    std::cout << "menu item " << index << ":\n";
    PrintField("long name", item.longName, sizeof item.longName);
    PrintField("short name", item.shortName, sizeof item.shortName);
    PrintField("description", item.description, sizeof item.description);
  }
  std::cout << "menu items: " << index << '\n';
  std::cout << "menu status: " << plugin.GetMenuStatus() << '\n';
  plugin.Terminate();
  if (index == kMaxMenuItems) {
    std::cerr << "quavix-host: the plug-in offers more than " << kMaxMenuItems << " menu items\n";
    return support::kExitPlugin;
  }
  return support::kExitSuccess;
}

}  // namespace host::cli

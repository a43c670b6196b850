// One plug-in command for each case of the project's CMakeLists.txt.
#include "framework/Framework.h"

namespace {
// A callback that does nothing with its region, so each case below tests only how the command's
// texts and linkage are handled.
void Nothing(FCMusicRegion*) {}
}  // namespace

#if defined(QX_CASE_FITTING_TEXTS)
// The long name is exactly sixty-four bytes, and FCMenuText::Unchecked lets the description run
// past the field it is copied into.
const FCPluginCommand kPluginCommand = {
    "QZ A long name of exactly sixty-four bytes, that fills its field",
    "Fits",
    FCMenuText::Unchecked("A description meant to be cut where the host's menu record ends it, at 64 bytes."),
    &Nothing,
};
#elif defined(QX_CASE_ANONYMOUS_COMMAND)
namespace {
// In an anonymous namespace the constant has internal linkage, so no other translation unit can
// refer to it by name.
const FCPluginCommand kPluginCommand = {"QZ Hidden", "Hidden",
                                        "Defined where the entry points cannot see it.", &Nothing};
}  // namespace
#elif defined(QX_CASE_LONG_MENU_TEXT)
// Here the short name is the over-long text.
const FCPluginCommand kPluginCommand = {
    "QZ Long",
    "A short name that is one byte longer than the menu record's field",
    "A description",
    &Nothing,
};
#endif

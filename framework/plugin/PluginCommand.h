// The menu command of a plug-in module built with the framework's entry
// points. Each such module defines kPluginCommand once; the entry points
// offer it to the host as the module's one menu item and run it when the
// host invokes the module. (The host's invoke call names no menu item, so a
// module offers one command.)
#pragma once

#include <cstddef>

#include "interface/HostRecords.h"

class FCMusicRegion;

/// A text of the module's menu item. Each field of the host's menu record
/// holds kMenuTextSize (64) bytes: a shorter text ends in zero bytes there,
/// a longer one is cut and has no terminating zero.
///
/// A text written in the source is checked when the module compiles: one of
/// more than 64 bytes is an error. A text that is not a constant, or one
/// meant to be cut, says so with Unchecked(); `quavix-host validate` warns
/// about a field that fills its 64 bytes.
class FCMenuText {
 public:
  /// No text: the field is all zero bytes.
  constexpr FCMenuText() = default;

  /// A string literal of at most 64 bytes (not counting its terminating zero).
  template <std::size_t N>
  consteval FCMenuText(const char (&text)[N]) : text_(text) {  // implicit: {"...", ...} reads as text
    static_assert(N - 1 <= static_cast<std::size_t>(kMenuTextSize),
                  "a menu text holds at most 64 bytes: shorten it, or mark a text meant to be cut "
                  "with FCMenuText::Unchecked");
  }

  /// Any zero-terminated text, unchecked: at most its first 64 bytes reach
  /// the host. The text must outlive the module's use of it.
  static constexpr FCMenuText Unchecked(const char* text) {
    FCMenuText menuText;
    menuText.text_ = text;
    return menuText;
  }

  /// The text; null for none.
  constexpr const char* c_str() const { return text_; }

 private:
  const char* text_ = nullptr;
};

/// What a plug-in module offers: its menu texts and the function the host's
/// invoke runs.
struct FCPluginCommand {
  /// The menu texts, as the host's menu record holds them.
  FCMenuText longName;
  FCMenuText shortName;
  FCMenuText description;
  /// Runs the command on the region the host passes in; the region stays the
  /// caller's. The framework releases nothing the command leaves behind.
  void (*run)(FCMusicRegion* region);
};

/// Defined by the plug-in, once, at namespace scope and not in an anonymous
/// namespace (a module without it fails to link):
///
///     const FCPluginCommand kPluginCommand = {"Long name", "Short", "What it does", &Run};
extern const FCPluginCommand kPluginCommand;

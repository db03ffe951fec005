#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/result/result.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tarvik::platform {

// The X keysym of a key code (KeyA -> XK_a, Digit0 -> XK_0, Space, F1 ... F12), std::nullopt for codes
// outside that vocabulary.
std::optional<std::uint32_t> keysym_of_key_code(std::uint8_t code);

// Global shortcuts as key grabs on the root window of the X display named by DISPLAY, over a connection of
// their own. Mod is Super; every chord is grabbed also with Caps Lock and Num Lock on, so those locks do not
// hide a press. Events arrive through a watch on the default GLib main context, which must be run by the
// thread that owns it; destroy the service on that thread.
Result<std::unique_ptr<GlobalShortcuts>> make_x11_global_shortcuts(ShortcutHandler handler);

}  // namespace tarvik::platform

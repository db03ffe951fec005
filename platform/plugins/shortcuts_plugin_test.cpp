/*
 * Checks that a failed X connection leaves a plug-in that can still be called, with the error
 * surfacing at registration.
 */
#include "platform/plugins/shortcuts_plugin.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/shell/shell_double.hpp"

namespace tarvik::platform {
namespace {

TEST(GlobalShortcutsPlugin, WithoutADisplayTheProgramStartsAndRegistrationsFail) {
    // Must be set before setup connects; a display number with no server behind it makes the
    // connection fail on a desktop machine too.
    setenv("DISPLAY", ":9999", 1);
    shell::ShellDouble app;
    GlobalShortcutsPlugin plugin([](const KeyChord&, ShortcutState) {});
    ASSERT_TRUE(plugin.setup(app));
    const KeyChord chord = KeyChord::make(modifier::kMod | modifier::kShift, key_code::kSpace);
    const auto registered = plugin.register_chord(chord);
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), "cannot connect to the X display for global shortcuts");
    EXPECT_FALSE(plugin.is_registered(chord));
    plugin.unregister_chord(chord);
}

}  // namespace
}  // namespace tarvik::platform

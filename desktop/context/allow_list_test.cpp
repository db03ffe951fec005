/*
 * Checks the resolved allow list from the caller's side: what passes, and what is refused because
 * of window, origin, name or URL.
 */
#include "desktop/context/allow_list.hpp"

#include <gtest/gtest.h>

namespace tarvik::context {
namespace {

TEST(CommandAllowList, GrantsTheListedCommandsToTheThreeWindowsOfLocalOrigin) {
    const CommandAllowList list = CommandAllowList::resolved();
    // `size()` counts distinct names, so this also fails when a name in the table is repeated or
    // left empty in place of another.
    EXPECT_EQ(list.size(), 101u);
    for (const char* window : {"main", "mascot", "freeze"}) {
        EXPECT_TRUE(list.check("window.start_dragging", window, true, "")) << window;
    }
    EXPECT_FALSE(list.check("window.start_dragging", "other", true, ""));
    EXPECT_FALSE(list.check("window.start_dragging", "main", false, ""));
    // Setters, plain window operations and the spawner are reached only through app commands.
    for (const char* command : {"window.set_size", "window.show", "shell.open", "global-shortcut.register",
                                "window|start_dragging", "Window.start_dragging"}) {
        // The last two names differ from a granted one only in the separator or in one capital
        // letter, so they show that names are compared exactly.
        EXPECT_FALSE(list.check(command, "main", true, "")) << command;
    }
    EXPECT_TRUE(list.check("opener.open_url", "mascot", true, "https://example.com"));
    EXPECT_TRUE(list.check("opener.open_url", "main", true, "mailto:someone@example.com"));
    auto refused = list.check("opener.open_url", "main", true, "file:///etc/passwd");
    ASSERT_FALSE(refused);
    // The page sees this text when its call is rejected, so the wording is part of the contract.
    EXPECT_EQ(refused.error(), "not allowed to open file:///etc/passwd: outside the opener's scope");
    EXPECT_FALSE(list.check("opener.open_url", "main", true, "javascript:alert(1)"));
}

}  // namespace
}  // namespace tarvik::context

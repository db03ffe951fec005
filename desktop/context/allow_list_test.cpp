#include "allow_list.hpp"

#include <gtest/gtest.h>

namespace tarvik::context {
namespace {

TEST(OpenerScope, OpensOnlyTheListedSchemesAndTheExactSettingsPage) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& c : {
           Case{"https://example.com/a?b", true},
           Case{"http://example.com", true},
           Case{"mailto:someone@example.com", true},
           Case{"tel:+4912345", true},
           Case{"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", true},
           Case{"ms-settings:privacy-microphone", true},
           Case{"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", false},
           Case{"x-apple.systempreferences:com.apple.preference.securityXPrivacy_Microphone", false},
           Case{"file:///etc/passwd", false},
           Case{"javascript:alert(1)", false},
           Case{"/home/student/notes.pdf", false},
           Case{"HTTPS://example.com", false},
           Case{"ftp://example.com", false},
       }) {
    EXPECT_EQ(opener_scope_allows(c.url), c.allowed) << c.url;
  }
}

TEST(CommandAllowList, GrantsTheListedCommandsToTheThreeWindowsOfLocalOrigin) {
  const CommandAllowList list = CommandAllowList::resolved();
  EXPECT_EQ(list.size(), 101u);
  for (const char* window : {"main", "mascot", "freeze"}) {
    EXPECT_TRUE(list.check("plugin:window|start_dragging", window, true, "")) << window;
  }
  EXPECT_FALSE(list.check("plugin:window|start_dragging", "other", true, ""));
  EXPECT_FALSE(list.check("plugin:window|start_dragging", "main", false, ""));
  // Setters, plain window operations and the spawner are reached only through app commands.
  for (const char* command : {"plugin:window|set_size", "plugin:window|show", "plugin:shell|open",
                              "plugin:global-shortcut|register", "window|start_dragging"}) {
    EXPECT_FALSE(list.check(command, "main", true, "")) << command;
  }
  EXPECT_TRUE(list.check("plugin:opener|open_url", "mascot", true, "https://example.com"));
  auto refused = list.check("plugin:opener|open_url", "main", true, "file:///etc/passwd");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "not allowed to open file:///etc/passwd: outside the opener's scope");
}

}  // namespace
}  // namespace tarvik::context

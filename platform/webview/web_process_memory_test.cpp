#include "platform/webview/web_process_memory.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvik::webview {
namespace {

std::string variable(const char* name) {
    const char* value = g_getenv(name);
    return value != nullptr ? value : "(unset)";
}

TEST(WebProcessMemory, PacesCollectionsUnlessTheEnvironmentSaysOtherwise) {
    g_unsetenv(kGenerationalOption);
    g_setenv(kCollectEveryOption, "0", TRUE);  // WebKit's own pacing, as a benchmark's comparison asks for it
    pace_web_process_collections();
    EXPECT_EQ(variable(kGenerationalOption), "false");
    EXPECT_EQ(variable(kCollectEveryOption), "0");

    g_unsetenv(kCollectEveryOption);
    pace_web_process_collections();
    EXPECT_EQ(variable(kCollectEveryOption), kCollectEveryBytes);
}

TEST(WebProcessMemory, ReturnsFreedBuffersUnlessTheEnvironmentSaysOtherwise) {
    g_setenv(kOwnPagesOption, "1048576", TRUE);
    return_web_process_buffers();
    EXPECT_EQ(variable(kOwnPagesOption), "1048576");

    g_unsetenv(kOwnPagesOption);
    return_web_process_buffers();
    EXPECT_EQ(variable(kOwnPagesOption), kOwnPagesBytes);
}

TEST(WebProcessMemory, ListsOnlyTheVariablesItSetItself) {
    g_setenv("TARVIK_TEST_ALREADY_SET", "the developer's", TRUE);
    set_for_web_processes("TARVIK_TEST_ALREADY_SET", "the program's");
    set_for_web_processes("TARVIK_TEST_SET_HERE", "the program's");
    set_for_web_processes("TARVIK_TEST_SET_HERE", "again");

    const auto names = variables_set_for_web_processes();
    EXPECT_EQ(std::count(names.begin(), names.end(), "TARVIK_TEST_SET_HERE"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "TARVIK_TEST_ALREADY_SET"), 0);
    EXPECT_EQ(variable("TARVIK_TEST_ALREADY_SET"), "the developer's");
    EXPECT_EQ(variable("TARVIK_TEST_SET_HERE"), "the program's");
}

}  // namespace
}  // namespace tarvik::webview

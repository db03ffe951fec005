#include "desktop/commands/login_item_commands.hpp"

#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "platform/login_item/memory_login_item.hpp"
#include "platform/login_item/xdg_autostart_login_item.hpp"

namespace tarvik::commands {
namespace {

std::expected<bool, std::string> get_now(LoginItemCommands& commands) {
    std::promise<std::expected<bool, std::string>> answer;
    commands.get([&](auto result) { answer.set_value(std::move(result)); });
    return answer.get_future().get();
}

std::future<std::expected<void, std::string>> set_later(LoginItemCommands& commands, bool on) {
    auto answer = std::make_shared<std::promise<std::expected<void, std::string>>>();
    commands.set(on, [answer](auto result) { answer->set_value(std::move(result)); });
    return answer->get_future();
}

TEST(LoginItemCommands, TwoTogglesInFlightAreAppliedInTheOrderMade) {
    auto item = std::make_shared<platform::MemoryLoginItem>();
    LoginItemCommands commands(item);
    item->set_gate_open(false);
    auto turn_on = set_later(commands, true);
    auto turn_off = set_later(commands, false);
    item->set_gate_open(true);
    EXPECT_TRUE(turn_on.get());
    EXPECT_TRUE(turn_off.get());
    EXPECT_FALSE(get_now(commands).value());
    EXPECT_EQ(item->calls(), (std::vector<std::string>{"register", "unregister", "is_registered"}));
}

TEST(LoginItemCommands, ErrorsAreTheLoginItemsOwnText) {
    auto item = std::make_shared<platform::MemoryLoginItem>();
    LoginItemCommands commands(item);
    item->set_failure("could not write /x: Permission denied");
    EXPECT_EQ(set_later(commands, true).get().error(), "could not write /x: Permission denied");
    EXPECT_EQ(get_now(commands).error(), "could not write /x: Permission denied");
    EXPECT_FALSE(item->registered());
}

TEST(LoginItemCommands, AutostartFileAppearsAndDisappears) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "login-item.XXXXXX").string();
    const fs::path config_home = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    {
        LoginItemCommands commands(platform::make_xdg_autostart_login_item(
            {"tarvik-desktop", "Tarvik", platform::running_program_path()}));
        ASSERT_TRUE(set_later(commands, true).get());
        EXPECT_TRUE(fs::exists(config_home / "autostart" / "tarvik-desktop.desktop"));
        EXPECT_TRUE(get_now(commands).value());
        ASSERT_TRUE(set_later(commands, false).get());
        EXPECT_FALSE(fs::exists(config_home / "autostart" / "tarvik-desktop.desktop"));
        EXPECT_FALSE(get_now(commands).value());
    }
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_home);
}

}  // namespace
}  // namespace tarvik::commands

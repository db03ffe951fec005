/*
 * Runs the plug-in commands from JSON arguments to JSON answers through a Dispatcher. The fixture
 * connects the command bodies to doubles for the credential store and the login item, and `run`
 * sends a batch of invokes, lets the spawned tasks pile up, runs them newest first and returns the
 * answers by invoke position. The last test connects the bodies again with the XDG autostart login
 * item and looks at the file on disk.
 */
#include "desktop/commands/plugin_commands.hpp"

#include <cstdlib>
#include <deque>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/credentials/credential_store_double.hpp"
#include "platform/login_item/login_item_double.hpp"
#include "platform/login_item/login_item_xdg.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::commands {
namespace {

namespace fs = std::filesystem;

class PluginCommandsTest : public testing::Test {
  protected:
    void SetUp() override {
        connect_plugin_commands(bodies, {std::make_shared<SecureStoreCommands>(
                                             "app.tarvik.desktop",
                                             [this] {
                                                 auto made =
                                                     std::make_unique<platform::CredentialStoreDouble>();
                                                 // Returning `made` hands the double to the command
                                                 // object, so this pointer is only borrowed. It stays
                                                 // null until the first secure-store call with an
                                                 // acceptable key makes the factory run.
                                                 store = made.get();
                                                 return made;
                                             }),
                                         login_item});
    }

    // Dispatches the invokes in order; spawned tasks run afterwards, the last spawned first.
    std::vector<std::string> run(const std::vector<std::pair<std::string, std::string>>& invokes) {
        // Each resolver writes to its own slot by index, so the vector has its full size before
        // any invoke goes out. A slot that still reads "(no answer)" belongs to a resolver that
        // was not called.
        std::vector<std::string> answers(invokes.size(), "(no answer)");
        std::deque<std::function<void()>> tasks;
        // New tasks go to the front: after T0, T1 and T2 are spawned, T2 runs first. Answers that
        // still fit the request order therefore do not owe it to the spawner.
        Dispatcher dispatcher(app, bodies,
                              [&](std::function<void()> work) { tasks.push_front(std::move(work)); });
        for (std::size_t i = 0; i < invokes.size(); ++i) {
            shell::Invoke invoke{invokes[i].first, invokes[i].second, "main",
                                 shell::Resolver([&answers, i](shell::Answer answer) {
                                     answers[i] = std::holds_alternative<shell::Resolved>(answer)
                                                      ? std::get<shell::Resolved>(answer).json
                                                      : "error: " + std::get<shell::Rejected>(answer).text;
                                 })};
            EXPECT_TRUE(dispatcher.dispatch(invoke));
        }
        // The task is moved out and popped before it runs, because it may spawn another one, which
        // would then take the front position. The loop ends when no task has left a successor.
        while (!tasks.empty()) {
            auto work = std::move(tasks.front());
            tasks.pop_front();
            work();
        }
        return answers;
    }

    shell::ShellDouble app;
    CommandBodies bodies;
    platform::CredentialStoreDouble* store = nullptr;
    std::shared_ptr<platform::LoginItemDouble> login_item = std::make_shared<platform::LoginItemDouble>();
};

TEST_F(PluginCommandsTest, SecureStoreKeepsTextExactlyThroughJson) {
    const auto answers = run({
        {"secure_set", R"({"key": "tv.device-settings", "value": "say \"hi\"\n\u00e9t\u00e9 \u0000 end"})"},
        {"secure_get", R"({"key": "tv.device-settings"})"},
        {"secure_delete", R"({"key": "tv.device-settings"})"},
        {"secure_get", R"({"key": "tv.device-settings"})"},
        {"secure_delete", R"({"key": "tv.device-settings"})"},
    });
    // A set or delete answers "null", and so does a get that finds nothing. The é escapes come
    // back as plain UTF-8 while NUL comes back escaped, since JSON allows no raw control
    // characters in a string.
    EXPECT_EQ(answers[0], "null");
    EXPECT_EQ(answers[1], R"("say \"hi\"\nété \u0000 end")");
    EXPECT_EQ(answers[2], "null");
    EXPECT_EQ(answers[3], "null");
    EXPECT_EQ(answers[4], "null");
}

TEST_F(PluginCommandsTest, SecureSetReadsBothArgumentsBeforeTheKeyRule) {
    const auto answers = run({
        {"secure_set", R"({"key": "bad key"})"},
        {"secure_set", R"({"key": "bad key", "value": "v"})"},
    });
    // This invoke breaks two rules at once, a bad key and no value; the error names the value,
    // which shows that both arguments are read first.
    EXPECT_NE(answers[0].find("missing key `value`"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1], "error: not a secure-store key: bad key");
    EXPECT_EQ(store, nullptr);  // the keychain was never set up
}

TEST_F(PluginCommandsTest, TwoLoginItemSwitchesInFlightAreAppliedInOrder) {
    const auto answers = run({
        {"login_item_set", R"({"on": true})"},
        {"login_item_set", R"({"on": false})"},
        {"login_item_get", "{}"},
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"null", "null", "false"}));
    // The log of the double shows the order in which the calls reached it, which the two "null"
    // answers alone could not show.
    EXPECT_EQ(login_item->calls(), (std::vector<std::string>{"register", "unregister", "is_registered"}));
}

TEST_F(PluginCommandsTest, LoginItemArgumentAndPlugInErrors) {
    auto answers = run({{"login_item_set", R"({"on": "yes"})"}, {"login_item_set", "{}"}});
    EXPECT_NE(answers[0].find("invalid argument `on`"), std::string::npos) << answers[0];
    EXPECT_NE(answers[1].find("missing key `on`"), std::string::npos) << answers[1];
    // A wrong type or a missing argument is refused before the login item gets a call.
    EXPECT_TRUE(login_item->calls().empty());

    login_item->set_failure("could not write /x: Permission denied");
    answers = run({{"login_item_set", R"({"on": true})"}, {"login_item_get", "{}"}});
    EXPECT_EQ(answers[0], "error: could not write /x: Permission denied");
    EXPECT_EQ(answers[1], "error: could not write /x: Permission denied");
}

TEST_F(PluginCommandsTest, AutostartFileAppearsAndDisappears) {
    std::string pattern = (fs::temp_directory_path() / "login-item.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of `pattern`.
    const fs::path config_home = mkdtemp(pattern.data());
    // Set before the login item is made, so the entry lands in the temporary directory whether the
    // path is read at creation or at each call.
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    const fs::path entry = config_home / "autostart" / "tarvik-desktop.desktop";
    // Connecting again replaces the double from SetUp. The null store factory is enough here, as
    // it would run only for a secure-store command and this test sends none.
    connect_plugin_commands(
        bodies,
        {std::make_shared<SecureStoreCommands>("s", [] { return nullptr; }),
         platform::make_xdg_autostart_login_item({"tarvik-desktop", "Tarvik", "/usr/bin/tarvik-desktop"})});

    EXPECT_EQ(run({{"login_item_set", R"({"on": true})"}, {"login_item_get", "{}"}}),
              (std::vector<std::string>{"null", "true"}));
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_EQ(run({{"login_item_set", R"({"on": false})"}, {"login_item_get", "{}"}}),
              (std::vector<std::string>{"null", "false"}));
    EXPECT_FALSE(fs::exists(entry));
    // The environment belongs to the whole process, so the setting would otherwise outlast this
    // test.
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_home);
}

}  // namespace
}  // namespace tarvik::commands

// The secure-store commands against the real Secret Service, read back independently with secret-tool.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "desktop/commands/plugin_commands.hpp"
#include "platform/credentials/credential_store_secret_service.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::commands {
namespace {

using namespace std::string_literals;

// Used both by the commands and by the secret-tool calls, so that each side finds the items of the
// other.
constexpr const char* kService = "app.tarvik.desktop";

struct ToolResult {
    int exit_status;
    std::string output;
};

// Runs a shell command over a one-way pipe. With empty input the output is collected; otherwise
// the input is written to the command and `output` stays empty. An exit status of -1 means that
// the command did not end by a normal exit.
ToolResult run_tool(const std::string& command, const std::string& input = {}) {
    std::FILE* pipe = popen(command.c_str(), input.empty() ? "r" : "w");
    EXPECT_NE(pipe, nullptr);
    ToolResult result{-1, {}};
    if (!input.empty()) {
        std::fwrite(input.data(), 1, input.size(), pipe);
    } else {
        char buffer[4096];
        std::size_t n;
        // Appending by byte count keeps NUL bytes, which the exact comparison of stored values
        // depends on.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.output.append(buffer, n);
        }
    }
    // Closing the pipe gives a command that reads its input the end of file it waits for; pclose
    // then waits for the exit and returns the status.
    const int status = pclose(pipe);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The key goes into the shell command without quotes, so pass only keys free of shell syntax, such
// as "tv.bytes".
ToolResult lookup(const std::string& key) {
    return run_tool("secret-tool lookup service "s + kService + " account " + key + " 2>/dev/null");
}

// Counts the output lines that begin with "[", one heading per item. The first heading has no
// newline before it and is added at the end: "[/1]\nlabel = a\n[/2]\n" gives 1 from the loop plus
// 1, so 2.
int items_of_service() {
    const auto found = run_tool("secret-tool search --all service "s + kService + " 2>/dev/null");
    int count = 0;
    for (std::size_t at = found.output.find("\n["); at != std::string::npos;
         at = found.output.find("\n[", at + 1)) {
        ++count;
    }
    return count + (found.output.starts_with("[") ? 1 : 0);
}

// The secure-store commands as a page calls them: JSON arguments in, JSON answers out.
class SecureStoreKeyring : public testing::Test {
  protected:
    void SetUp() override {
        // The login item is null because these tests send only secure-store commands.
        connect_plugin_commands(
            bodies,
            {std::make_shared<SecureStoreCommands>(kService, platform::make_secret_service_store), nullptr});
    }

    std::string call(const std::string& command, const std::string& args_json) {
        std::string answer = "(no answer)";
        shell::Invoke invoke{command, args_json, "main", shell::Resolver([&answer](shell::Answer a) {
                                 answer = std::holds_alternative<shell::Resolved>(a)
                                              ? std::get<shell::Resolved>(a).json
                                              : "error: " + std::get<shell::Rejected>(a).text;
                             })};
        // The spawner runs the work at once on this thread, so a spawned task has finished before
        // dispatch returns and the resolver can write to the local `answer`. The dispatcher is new
        // for each call, while `bodies` lasts for the whole test.
        Dispatcher dispatcher(app, bodies, [](const std::function<void()>& work) { work(); });
        EXPECT_TRUE(dispatcher.dispatch(invoke));
        return answer;
    }

    shell::ShellDouble app;
    CommandBodies bodies;
};

TEST_F(SecureStoreKeyring, ValueKeepsItsExactBytesBothWays) {
    // Quotes, non-ASCII text and a NUL, as the page's JSON carries them.
    ASSERT_EQ(call("secure_set",
                   R"({"key": "tv.bytes", "value": "say \"hi\" \u00e0 Z\u00fcrich \u2014 \u0000 after"})"),
              "null");
    // The `s` suffix is needed here: without it the expected text would end at the NUL and "
    // after" would go unchecked.
    const std::string stored = "say \"hi\" \xC3\xA0 Z\xC3\xBCrich \xE2\x80\x94 \0 after"s;
    EXPECT_EQ(lookup("tv.bytes").output, stored);
    EXPECT_EQ(call("secure_get", R"({"key": "tv.bytes"})"),
              "\"say \\\"hi\\\" \xC3\xA0 Z\xC3\xBCrich \xE2\x80\x94 \\u0000 after\"");

    // An item made by another program is found through its service and account attributes; its
    // label is of no matter.
    const std::string from_tool = "written by secret-tool \xE2\x9C\x93"s;
    ASSERT_EQ(
        run_tool("secret-tool store --label=outside service "s + kService + " account tv.outside", from_tool)
            .exit_status,
        0);
    EXPECT_EQ(call("secure_get", R"({"key": "tv.outside"})"), "\"written by secret-tool \xE2\x9C\x93\"");
}

TEST_F(SecureStoreKeyring, SetTwiceKeepsOneItemAndDeleteRemovesIt) {
    // The keyring may already hold items of this service, for example those the byte test leaves
    // behind, so the counts are compared with this starting value.
    const int before = items_of_service();
    ASSERT_EQ(call("secure_set", R"({"key": "tv.twice", "value": "first"})"), "null");
    ASSERT_EQ(call("secure_set", R"({"key": "tv.twice", "value": "second"})"), "null");
    EXPECT_EQ(items_of_service(), before + 1);
    EXPECT_EQ(call("secure_get", R"({"key": "tv.twice"})"), R"("second")");

    ASSERT_EQ(call("secure_delete", R"({"key": "tv.twice"})"), "null");
    // secret-tool fails when it finds no match, which confirms the removal without relying on
    // secure_get.
    EXPECT_NE(lookup("tv.twice").exit_status, 0);
    EXPECT_EQ(call("secure_get", R"({"key": "tv.twice"})"), "null");
    EXPECT_EQ(call("secure_delete", R"({"key": "tv.twice"})"), "null");
    EXPECT_EQ(items_of_service(), before);
}

TEST_F(SecureStoreKeyring, BadKeysNeverReachTheKeyring) {
    const int before = items_of_service();
    struct Case {
        std::string json_key;  // as written in the arguments
        std::string key;       // as the error names it
    };
    const Case cases[] = {{std::string(65, 'k'), std::string(65, 'k')},
                          {"", ""},
                          {"tv/slash", "tv/slash"},
                          {"tv key", "tv key"},
                          {"tv.\\u00e9t\\u00e9", "tv.\xC3\xA9t\xC3\xA9"},
                          {"tv;rm", "tv;rm"}};
    for (const Case& c : cases) {
        const std::string key = "\"" + c.json_key + "\"";
        const std::string refused = "error: not a secure-store key: " + c.key;
        EXPECT_EQ(call("secure_set", R"({"key": )" + key + R"(, "value": "v"})"), refused);
        EXPECT_EQ(call("secure_get", R"({"key": )" + key + "}"), refused);
        EXPECT_EQ(call("secure_delete", R"({"key": )" + key + "}"), refused);
    }
    // An unchanged count shows that no refused set left an item behind.
    EXPECT_EQ(items_of_service(), before);
    // 64 bytes is the longest key allowed, one less than the first refused case.
    const std::string longest(64, 'k');
    ASSERT_EQ(call("secure_set", R"({"key": ")" + longest + R"(", "value": "longest"})"), "null");
    EXPECT_EQ(lookup(longest).output, "longest");
}

}  // namespace
}  // namespace tarvik::commands

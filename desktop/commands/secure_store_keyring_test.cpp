// The secure-store commands against the real Secret Service, read back independently with secret-tool.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "desktop/commands/secure_store_commands.hpp"

namespace tarvik::commands {
namespace {

using namespace std::string_literals;

constexpr const char* kService = "app.tarvik.desktop";

struct ToolResult {
    int exit_status;
    std::string output;
};

ToolResult run_tool(const std::string& command, const std::string& input = {}) {
    std::FILE* pipe = popen(command.c_str(), input.empty() ? "r" : "w");
    EXPECT_NE(pipe, nullptr);
    ToolResult result{-1, {}};
    if (!input.empty()) {
        std::fwrite(input.data(), 1, input.size(), pipe);
    } else {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.output.append(buffer, n);
        }
    }
    const int status = pclose(pipe);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ToolResult lookup(const std::string& key) {
    return run_tool("secret-tool lookup service "s + kService + " account " + key + " 2>/dev/null");
}

int items_of_service() {
    const auto found = run_tool("secret-tool search --all service "s + kService + " 2>/dev/null");
    int count = 0;
    for (std::size_t at = found.output.find("\n["); at != std::string::npos;
         at = found.output.find("\n[", at + 1)) {
        ++count;
    }
    return count + (found.output.starts_with("[") ? 1 : 0);
}

SecureStoreCommands make_commands() {
    return SecureStoreCommands(kService, platform::make_secret_service_store);
}

TEST(SecureStoreKeyring, ValueKeepsItsExactBytesBothWays) {
    auto commands = make_commands();
    const std::string value = "say \"hi\" \xC3\xA0 Z\xC3\xBCrich \xE2\x80\x94 \0 after the NUL\n"s;
    ASSERT_TRUE(commands.set("tv.bytes", value));
    EXPECT_EQ(lookup("tv.bytes").output, value);
    EXPECT_EQ(commands.get("tv.bytes").value(), value);

    const std::string from_tool = "written by secret-tool \xE2\x9C\x93"s;
    ASSERT_EQ(
        run_tool("secret-tool store --label=outside service "s + kService + " account tv.outside", from_tool)
            .exit_status,
        0);
    EXPECT_EQ(commands.get("tv.outside").value(), from_tool);
}

TEST(SecureStoreKeyring, SetTwiceKeepsOneItemAndDeleteRemovesIt) {
    auto commands = make_commands();
    const int before = items_of_service();
    ASSERT_TRUE(commands.set("tv.twice", "first"));
    ASSERT_TRUE(commands.set("tv.twice", "second"));
    EXPECT_EQ(items_of_service(), before + 1);
    EXPECT_EQ(commands.get("tv.twice").value(), "second");

    ASSERT_TRUE(commands.remove("tv.twice"));
    EXPECT_NE(lookup("tv.twice").exit_status, 0);
    EXPECT_EQ(commands.get("tv.twice").value(), std::nullopt);
    EXPECT_TRUE(commands.remove("tv.twice"));
    EXPECT_EQ(items_of_service(), before);
}

TEST(SecureStoreKeyring, BadKeysNeverReachTheKeyring) {
    auto commands = make_commands();
    const int before = items_of_service();
    for (const std::string& bad :
         {std::string(65, 'k'), ""s, "tv/slash"s, "tv key"s, "tv.\xC3\xA9t\xC3\xA9"s, "tv;rm"s}) {
        EXPECT_EQ(commands.set(bad, "v").error(), "not a secure-store key: " + bad);
        EXPECT_EQ(commands.get(bad).error(), "not a secure-store key: " + bad);
        EXPECT_EQ(commands.remove(bad).error(), "not a secure-store key: " + bad);
    }
    EXPECT_EQ(items_of_service(), before);
    ASSERT_TRUE(commands.set(std::string(64, 'k'), "longest"));
    EXPECT_EQ(lookup(std::string(64, 'k')).output, "longest");
}

}  // namespace
}  // namespace tarvik::commands

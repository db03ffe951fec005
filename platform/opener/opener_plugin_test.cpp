/*
 * Drives the plug-in through a scoped opener wrapped around one that records in memory, so that
 * both the answers and the addresses that got through can be compared. The invoke helper turns
 * each answer into one string, errors marked by a prefix.
 */
#include "platform/opener/opener_plugin.hpp"

#include <gtest/gtest.h>

#include "platform/opener/memory_link_opener.hpp"

namespace tarvik::platform {
namespace {

std::string invoke(shell::Plugin& plugin, std::string_view command, std::string args_json) {
    // Still there if the handler returns without answering, so a forgotten answer shows in the
    // comparison.
    std::string answer = "(no answer)";
    shell::Invoke call{std::string(command), std::move(args_json), "main",
                       shell::Resolver([&](shell::Answer a) {
                           answer = std::holds_alternative<shell::Resolved>(a)
                                        ? std::get<shell::Resolved>(a).json
                                        : "error: " + std::get<shell::Rejected>(a).text;
                       })};
    EXPECT_TRUE(plugin.handle_command(command, call));
    return answer;
}

TEST(OpenerPlugin, OpensWhatTheScopeAllowsAndRefusesTheRest) {
    auto recorder = std::make_unique<MemoryLinkOpener>();
    // Taken before the pointer is moved away; it is read at the end to see which addresses passed
    // the scope.
    MemoryLinkOpener& opened = *recorder;
    OpenerPlugin plugin(make_scoped_link_opener(std::move(recorder)));
    EXPECT_EQ(invoke(plugin, "open_url", R"({"url": "https://example.com/x"})"), "null");
    EXPECT_EQ(invoke(plugin, "open_url", R"({"url": "file:///etc/passwd"})"),
              "error: not allowed to open file:///etc/passwd");
    // The delimiter j is needed because this JSON has a parenthesis followed by a quote, which
    // would end a plain raw string.
    EXPECT_EQ(invoke(plugin, "open_url", R"j({"url": "javascript:alert(1)"})j"),
              "error: not allowed to open javascript:alert(1)");
    EXPECT_EQ(invoke(plugin, "open_url", R"({"url": 7})"),
              "error: plugin:opener|open_url needs the address in `url`");
    EXPECT_EQ(opened.opened(), std::vector<std::string>{"https://example.com/x"});

    shell::Invoke other{"reveal", "{}", "main", shell::Resolver([](shell::Answer) {})};
    EXPECT_FALSE(plugin.handle_command("reveal_item_in_dir", other));
}

}  // namespace
}  // namespace tarvik::platform

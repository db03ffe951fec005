/*
 * Drives the plug-in through its public command entry with an updater double behind it. Each call
 * blocks until the worker thread has answered, so the steps of a test run in order. The double's
 * call log then shows which commands reached the updater and which the plug-in answered itself.
 */
#include "platform/plugins/updater_plugin.hpp"

#include <future>

#include <gtest/gtest.h>

#include "platform/updater/updater_double.hpp"

namespace tarvik::platform {
namespace {

class UpdaterPluginTest : public testing::Test {
  protected:
    // Runs one command and waits for its answer, which comes from the plug-in's own thread.
    std::string call(std::string_view command) { return call(plugin, command); }
    // Turns the answer into one string, with rejections marked by "error: ". The promise is shared
    // because the resolver's callback holds it on the worker thread.
    static std::string call(UpdaterPlugin& target, std::string_view command) {
        auto answer = std::make_shared<std::promise<std::string>>();
        shell::Invoke invoke{std::string(command), "{}", "main", shell::Resolver([answer](shell::Answer a) {
                                 answer->set_value(std::holds_alternative<shell::Resolved>(a)
                                                       ? std::get<shell::Resolved>(a).json
                                                       : "error: " + std::get<shell::Rejected>(a).text);
                             })};
        auto future = answer->get_future();
        EXPECT_TRUE(target.handle_command(command, invoke));
        return future.get();
    }

    std::unique_ptr<UpdaterDouble> made = std::make_unique<UpdaterDouble>();
    // Member order matters: the reference must be bound before the next member moves the pointer
    // out of made, and it stays valid because the object itself does not move.
    UpdaterDouble& updater = *made;
    UpdaterPlugin plugin{std::unique_ptr<Updater>(std::move(made))};
};

TEST_F(UpdaterPluginTest, ChecksDownloadsOnceAndInstallsTheKeptPackage) {
    EXPECT_EQ(call("check"), "null");
    EXPECT_EQ(call("download"), "error: no update to download: the last check found none");
    updater.set_offer(
        UpdateOffer{"0.1.34", "0.1.33", "2026-12-17", "Faster \"start\"", "https://x/p", "c2ln"});
    EXPECT_EQ(
        call("check"),
        R"({"version":"0.1.34","currentVersion":"0.1.33","date":"2026-12-17","body":"Faster \"start\""})");
    EXPECT_EQ(call("install"), "error: no update to install: none was downloaded");
    EXPECT_EQ(call("download"), "null");
    EXPECT_EQ(call("download_and_install"), "null");
    // The early download and install were refused without reaching the updater, and the download
    // in download_and_install found 0.1.34 already kept, so six commands after the offer and
    // before it leave only four calls.
    EXPECT_EQ(updater.calls(),
              (std::vector<std::string>{"check", "check", "download 0.1.34", "install 0.1.34"}));
}

TEST_F(UpdaterPluginTest, FailuresAnswerTheUpdatersText) {
    updater.set_offer(UpdateOffer{"0.1.34", "0.1.33", "", "", "https://x/p", "c2ln"});
    ASSERT_NE(call("check"), "null");
    updater.set_failure("download",
                        "the update was refused: the package signature does not match the package");
    EXPECT_EQ(call("download_and_install"),
              "error: the update was refused: the package signature does not match the package");
    // No install is logged: a failed download ends download_and_install.
    EXPECT_EQ(updater.calls(), (std::vector<std::string>{"check", "download 0.1.34"}));

    UpdaterPlugin broken(fail("the update key is not a minisign public key file"));
    EXPECT_EQ(call(broken, "check"), "error: the update key is not a minisign public key file");
}

}  // namespace
}  // namespace tarvik::platform

#include "platform/opener/link_opener.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/opener/link_opener_double.hpp"
#include "platform/opener/link_opener_gio.hpp"
#include "platform/webview/web_process_memory.hpp"

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

TEST(LinkOpenerScope, OpensOnlyWhatTheScopeAllows) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c#d", true},
        {"http://localhost:8080/", true},
        {"HTTPS://example.com/", false},
        {"mailto:someone@example.com", true},
        {"tel:+41441234567", true},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", true},
        {"ms-settings:privacy-microphone", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"tarvik://auth/callback", false},
        {"ftp://example.com/", false},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", false},
        {"x-apple.systempreferences:com.apple.preference.securityXPrivacy_Microphone", false},
        {"ms-settings:privacy-microphone-extra", false},
        {"https:example.com", false},
        {"https:///path-without-host", false},
        {"https://exa mple.com/", false},
        {"https://example.com/\n", false},
        {"//example.com/", false},
        {"", false},
    };
    auto recorder = std::make_unique<LinkOpenerDouble>();
    LinkOpenerDouble& opened = *recorder;
    const auto opener = make_scoped_link_opener(std::move(recorder));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const auto result = opener->open_url(c.url);
        EXPECT_EQ(result.has_value(), c.allowed) << c.url;
        if (c.allowed) {
            expected.emplace_back(c.url);
        } else {
            EXPECT_EQ(result.error(), std::string("not allowed to open ") + c.url);
        }
    }
    // Nothing refused reached the opener.
    EXPECT_EQ(opened.opened(), expected);
}

TEST(LinkOpenerScope, OpenerFailuresPassThrough) {
    auto recorder = std::make_unique<LinkOpenerDouble>();
    recorder->set_failure("no application handles mailto");
    const auto opener = make_scoped_link_opener(std::move(recorder));
    EXPECT_EQ(opener->open_url("mailto:x@example.com").error(), "no application handles mailto");
}

// The desktop's default handler, here a script registered for https that records what it was given and
// whether it inherited a setting meant for the program's own web processes.
TEST(GioLinkOpener, HandsAnAllowedUrlToTheDefaultApplication) {
    std::string pattern = (fs::temp_directory_path() / "opener-test.XXXXXX").string();
    const fs::path home = mkdtemp(pattern.data());
    const fs::path record = home / "opened.txt";
    fs::create_directories(home / "data" / "applications");
    fs::create_directories(home / "config");
    {
        std::ofstream script(home / "record-url");
        script << "#!/bin/sh\nprintf '%s %s\\n' \"$1\" \"${JSC_gcMaxHeapSize:-unset}\" >> '"
               << record.string() << "'\n";
    }
    fs::permissions(home / "record-url", fs::perms::owner_all);
    std::ofstream(home / "data" / "applications" / "record-url.desktop")
        << "[Desktop Entry]\nType=Application\nName=Record URL\nExec=" << (home / "record-url").string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/file;\n";
    std::ofstream(home / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=record-url.desktop\n"
           "x-scheme-handler/file=record-url.desktop\n";
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    unsetenv(webview::kCollectEveryOption);
    webview::pace_web_process_collections();

    const auto opener = make_gio_link_opener();
    EXPECT_FALSE(opener->open_url("file:///etc/passwd"));
    ASSERT_TRUE(opener->open_url("https://example.com/lecture?id=7"));

    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(record);
        std::getline(in, seen);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(seen, "https://example.com/lecture?id=7 unset");
    std::ifstream in(record);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(),
              "https://example.com/lecture?id=7 unset\n");  // the refused file: address never got there
    fs::remove_all(home);
}

}  // namespace
}  // namespace tarvik::platform

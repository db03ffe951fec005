#include "platform/opener/default_browser.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A real desktop entry under private XDG directories, set before GIO's first look-up (it reads them once).
TEST(DefaultBrowser, NamesTheDesktopEntryThatOpensHttpsLinks) {
    const fs::path home = fs::path(::testing::TempDir()) / "default-browser-xdg";
    fs::remove_all(home);
    fs::create_directories(home / "config");
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home / "system").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (home / "system-config").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "", 1);
    write(home / "data/applications/tv-browser.desktop",
          "[Desktop Entry]\nType=Application\nName=Tarvik Test Browser\nExec=true %u\n"
          "MimeType=x-scheme-handler/https;\n");
    write(home / "config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/https=tv-browser.desktop\n");
    EXPECT_EQ(default_browser_name(), std::optional<std::string>("Tarvik Test Browser"));
}

}  // namespace
}  // namespace tarvik::platform

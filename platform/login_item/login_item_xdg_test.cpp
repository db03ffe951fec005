#include "platform/login_item/login_item_xdg.hpp"

#include <glib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

class XdgAutostartTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "autostart-test.XXXXXX").string();
        config_home = mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    }
    void TearDown() override {
        fs::remove_all(config_home);
        unsetenv("XDG_CONFIG_HOME");
    }
    fs::path entry_file() const { return config_home / "autostart" / "tarvik-desktop.desktop"; }

    fs::path config_home;
    // Every character that needs quoting or escaping in an Exec line, and a non-ASCII one.
    const fs::path program = "/opt/Tarvik \"Beta\" $HOME `x` back\\slash caf\xC3\xA9/tarvik-desktop";
    std::unique_ptr<LoginItem> item = make_xdg_autostart_login_item({"tarvik-desktop", "Tarvik", program});
};

TEST_F(XdgAutostartTest, EntryAppearsValidatesAndDisappears) {
    EXPECT_FALSE(item->is_registered().value());
    ASSERT_TRUE(item->register_at_login());
    ASSERT_TRUE(fs::exists(entry_file()));
    EXPECT_TRUE(item->is_registered().value());

    const std::string validate = "desktop-file-validate '" + entry_file().string() + "' 2>&1";
    std::FILE* pipe = popen(validate.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        report.append(buffer, n);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_EQ(report, "");

    // A desktop's own parsing (key-file unescaping, then shell-style quoting) gives the program path back.
    GKeyFile* keys = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(keys, entry_file().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
    ASSERT_NE(exec, nullptr);
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
    ASSERT_EQ(g_strv_length(argv), 1u);
    EXPECT_EQ(std::string(argv[0]), program.string());
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(keys);

    ASSERT_TRUE(item->unregister_at_login());
    EXPECT_FALSE(fs::exists(entry_file()));
    EXPECT_FALSE(item->is_registered().value());
    EXPECT_TRUE(item->unregister_at_login());
}

TEST_F(XdgAutostartTest, AnEntrySwitchedOffByTheDesktopIsNotRegistered) {
    ASSERT_TRUE(item->register_at_login());
    std::ofstream(entry_file(), std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(item->is_registered().value());
    ASSERT_TRUE(item->register_at_login());
    EXPECT_TRUE(item->is_registered().value());
}

TEST_F(XdgAutostartTest, FailuresAnswerTheSystemsReason) {
    // The autostart folder cannot be made where a plain file stands.
    std::ofstream(config_home / "autostart") << "not a folder";
    const auto registered = item->register_at_login();
    ASSERT_FALSE(registered);
    EXPECT_NE(registered.error().find("Not a directory"), std::string::npos) << registered.error();

    fs::remove(config_home / "autostart");
    const auto bad = make_xdg_autostart_login_item({"tarvik-desktop", "Tarvik", "/opt/new\nline"});
    EXPECT_FALSE(bad->register_at_login());
    EXPECT_FALSE(fs::exists(config_home / "autostart" / "tarvik-desktop.desktop"));
}

}  // namespace
}  // namespace tarvik::platform

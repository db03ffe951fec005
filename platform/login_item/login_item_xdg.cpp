#include "platform/login_item/login_item_xdg.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;

// Exec= value for one program path with no arguments: quoted as the Desktop Entry specification asks
// ('"', '`', '$' and '\' escaped inside the quotes), then with the string-level escaping of '\' and '%'
// doubled so that no field code is seen.
Result<std::string> exec_value(const fs::path& program) {
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '\n' || c == '\r' || c == '\t' || c == '\0') {
            return std::unexpected("the program path " + program.string() +
                                   " cannot be written in an autostart entry");
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '%') {
            escaped += "%%";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string system_error_text(int error_number) {
    return std::generic_category().message(error_number);
}

// Writes the file beside its final place and renames it there, so a reader never sees half an entry.
Result<void> write_atomically(const fs::path& file, const std::string& content) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        return std::unexpected("could not create " + file.parent_path().string() + ": " + error.message());
    }
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return std::unexpected("could not write " + file.string() + ": " + system_error_text(errno));
    }
    const char* data = content.data();
    std::size_t left = content.size();
    int failure = 0;
    while (left > 0 && failure == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno != EINTR) {
            failure = errno;
        } else if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    if (failure == 0 && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
        failure = errno;
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected("could not write " + file.string() + ": " + system_error_text(failure));
    }
    return {};
}

class XdgAutostartLoginItem final : public LoginItem {
  public:
    explicit XdgAutostartLoginItem(AutostartEntry entry) : entry_(std::move(entry)) {}

    Result<bool> is_registered() override {
        std::ifstream in(file());
        if (!in) {
            std::error_code error;
            if (!fs::exists(file(), error) && !error) {
                return false;
            }
            return std::unexpected("could not read " + file().string());
        }
        bool switched_off = false;
        for (std::string line; std::getline(in, line);) {
            switched_off = switched_off || line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false";
        }
        return !switched_off;
    }

    Result<void> register_at_login() override {
        auto exec = exec_value(entry_.program);
        if (!exec) {
            return std::unexpected(exec.error());
        }
        const std::string content =
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=" +
            entry_.name +
            "\n"
            "Comment=Starts " +
            entry_.name +
            " when you log in\n"
            "Exec=" +
            *exec +
            "\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
        return write_atomically(file(), content);
    }

    Result<void> unregister_at_login() override {
        if (::unlink(file().c_str()) != 0 && errno != ENOENT) {
            return std::unexpected("could not remove " + file().string() + ": " + system_error_text(errno));
        }
        return {};
    }

  private:
    fs::path file() const { return autostart_folder() / (entry_.file_stem + ".desktop"); }

    AutostartEntry entry_;
};

}  // namespace

fs::path autostart_folder() {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/') {
        return fs::path(config_home) / "autostart";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".config" / "autostart";
}

std::unique_ptr<LoginItem> make_xdg_autostart_login_item(AutostartEntry entry) {
    return std::make_unique<XdgAutostartLoginItem>(std::move(entry));
}

}  // namespace tarvik::platform

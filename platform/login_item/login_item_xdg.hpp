#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/login_item/login_item.hpp"

namespace tarvik::platform {

struct AutostartEntry {
    std::string file_stem;  // the entry's file is <file_stem>.desktop
    std::string name;       // shown in the desktop's list of start-up programs
    std::filesystem::path program;
};

// The autostart folder of the XDG Autostart specification: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart
// when XDG_CONFIG_HOME is unset or not absolute. Read from the environment at each call.
std::filesystem::path autostart_folder();

// A login item kept as an XDG autostart desktop entry. The entry counts as registered while its file exists
// and the desktop has not switched it off (Hidden=true or X-GNOME-Autostart-enabled=false).
std::unique_ptr<LoginItem> make_xdg_autostart_login_item(AutostartEntry entry);

}  // namespace tarvik::platform

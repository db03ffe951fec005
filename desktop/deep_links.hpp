#pragma once
// Links with the program's scheme reach the main window's page as "link://opened".

#include <span>
#include <string>

#include "platform/shell/app.hpp"

namespace tarvik::desktop {

inline constexpr const char* kLinkScheme = "tarvik";

// One batch of links from the system, each judged on its own, in order: a link whose text before "://" is the
// program's scheme (any letter case) brings the main window forward and is emitted to it, normalised, as
// "link://opened"; a text that is no URL, or a link of another scheme, is dropped. Main thread.
void on_deep_link(shell::App& app, std::span<const std::string> urls);

// Subscribes on_deep_link to the links the system hands the running program. Main thread.
void register_deep_link_listener(shell::App& app);

}  // namespace tarvik::desktop

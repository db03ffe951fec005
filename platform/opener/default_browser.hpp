// The student's default web browser, for pages that name it.
#pragma once

#include <optional>
#include <string>

namespace tarvik::platform {

// The name of the desktop entry that opens https links (g_app_info_get_default_for_uri_scheme), or
// nothing when the desktop names none. Callable from any thread.
std::optional<std::string> default_browser_name();

}  // namespace tarvik::platform

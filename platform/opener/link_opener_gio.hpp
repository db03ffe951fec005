// The link opener on Linux.
#pragma once

#include <memory>

#include "platform/opener/link_opener.hpp"

namespace tarvik::platform {

// The desktop's default handler through GIO (g_app_info_launch_default_for_uri), within the scope.
std::unique_ptr<LinkOpener> make_gio_link_opener();

}  // namespace tarvik::platform

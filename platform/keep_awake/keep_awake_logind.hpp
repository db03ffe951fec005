// Keeping the computer awake on Linux.
#pragma once

#include <memory>

#include "platform/keep_awake/keep_awake.hpp"

namespace tarvik::platform {

// logind's Inhibit("sleep:idle") over the system bus; the inhibitor lasts while its file descriptor is open.
std::shared_ptr<KeepAwake> make_logind_keep_awake();

}  // namespace tarvik::platform

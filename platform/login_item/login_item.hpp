#pragma once

#include <expected>
#include <string>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// Whether the program starts when the user logs in. The registration lives only in the system; nothing is
// cached, so every question asks again. Calls block on file-system work and are not synchronised with each
// other: callers that need an order serialise them.
class LoginItem {
  public:
    virtual ~LoginItem() = default;

    virtual Result<bool> is_registered() = 0;
    virtual Result<void> register_at_login() = 0;
    // Succeeds also when nothing was registered.
    virtual Result<void> unregister_at_login() = 0;
};

}  // namespace tarvik::platform

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

namespace tarvik::transport {

class SessionInbox;

// The time the session task waits by. It waits out a back-off between connections by the one its
// configuration names (the steady clock unless tests give their own to see each wait asked for), and the rest
// by the steady clock. Called on the session task's strand only.
class SessionClock {
  public:
    virtual ~SessionClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Returns once `wake` passed, or input is waiting in `inbox`: socket input of `connection` when set, a
    // command when `want_commands`.
    virtual boost::asio::awaitable<void> wait_until(SessionInbox& inbox,
                                                    std::optional<std::uint64_t> connection,
                                                    bool want_commands,
                                                    std::chrono::steady_clock::time_point wake) = 0;
};

std::shared_ptr<SessionClock> make_steady_session_clock();

}  // namespace tarvik::transport

#pragma once

#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace tarvik::transport {

class SessionInbox;

// The time a back-off between connections is waited out by. The default is the steady clock; tests give their
// own to see each wait asked for. Called on the session task's strand only.
class BackOffClock {
  public:
    virtual ~BackOffClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Returns once `wake` passed or, when `want_commands`, a command is waiting in `inbox`.
    virtual boost::asio::awaitable<void> wait_until(SessionInbox& inbox, bool want_commands,
                                                    std::chrono::steady_clock::time_point wake) = 0;
};

std::shared_ptr<BackOffClock> make_steady_back_off_clock();

}  // namespace tarvik::transport

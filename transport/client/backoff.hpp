#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace tarvik::transport {

class SessionInbox;

// Reconnect delays grow from the base, doubling per attempt up to the cap; each is then spread over
// 80 % to 120 % so that many clients dropped together do not come back in step.
constexpr std::uint32_t backoff_exponent_limit = 16;
constexpr std::uint32_t backoff_jitter_steps = 401;  // per-mille values 800..1200

// The delay before reconnect number `attempt` (0 for the first back-off since a stable connection),
// with `jitter` in 0..400 choosing the spread. Pure: the caller draws the jitter.
std::chrono::nanoseconds backoff_delay(std::chrono::nanoseconds base, std::chrono::nanoseconds cap,
                                       std::uint32_t attempt, std::uint32_t jitter);

// A uniform jitter value in 0..400.
std::uint32_t draw_backoff_jitter();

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

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tarvik::transport {

// A timer for deadlines that move later far more often than they pass: a connection's keepalive and silence
// deadlines move with every message, and a write's bound with every write. A later deadline leaves the timer
// as it is, so it fires early once and is set again, instead of costing a timer operation (and a system call
// to the kernel's timer) every time; an earlier deadline sets it at once.
// Create, use and destroy it on one strand (on_fire runs there too).
class LazyTimer {
  public:
    LazyTimer(boost::asio::any_io_executor executor, std::function<void()> on_fire)
        : state_(std::make_shared<State>(executor, std::move(on_fire))) {}
    ~LazyTimer() {
        state_->on_fire = nullptr;
        state_->timer.cancel();
    }
    LazyTimer(const LazyTimer&) = delete;
    LazyTimer& operator=(const LazyTimer&) = delete;

    // on_fire runs once the deadline has passed, or earlier: at a deadline asked for before.
    void fire_by(std::chrono::steady_clock::time_point deadline) {
        if (state_->set_for && *state_->set_for <= deadline) {
            return;
        }
        state_->set_for = deadline;
        // The wait for the later deadline ends aborted or, when it had passed already, as an earlier setting:
        // either way only the newest wait acts.
        const std::uint64_t setting = ++state_->settings;
        state_->timer.expires_at(deadline);
        state_->timer.async_wait([state = state_, setting](boost::system::error_code error) {
            if (error || setting != state->settings || !state->on_fire) {
                return;
            }
            state->set_for.reset();
            state->on_fire();
        });
    }

  private:
    struct State {
        State(boost::asio::any_io_executor executor, std::function<void()> action)
            : timer(executor), on_fire(std::move(action)) {}
        boost::asio::steady_timer timer;
        std::optional<std::chrono::steady_clock::time_point> set_for;
        std::uint64_t settings = 0;
        std::function<void()> on_fire;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tarvik::transport

#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tarvik::transport {

// Runs an action once when a deadline passes, unless the watchdog is destroyed first. Used to bound
// socket operations: the action shuts the socket, so whatever is pending fails at once.
// Create, use and destroy it on one strand (the action runs there too).
class Watchdog {
  public:
    Watchdog(boost::asio::any_io_executor executor, std::chrono::steady_clock::time_point deadline,
             std::function<void()> on_expiry)
        : state_(std::make_shared<State>(executor, std::move(on_expiry))) {
        state_->timer.expires_at(deadline);
        state_->timer.async_wait([state = state_](boost::system::error_code error) {
            if (!error && state->action) {
                state->fired = true;
                auto action = std::move(state->action);
                action();
            }
        });
    }
    ~Watchdog() {
        state_->action = nullptr;
        state_->timer.cancel();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return state_->fired; }

  private:
    struct State {
        State(boost::asio::any_io_executor executor, std::function<void()> on_expiry)
            : timer(executor), action(std::move(on_expiry)) {}
        boost::asio::steady_timer timer;
        std::function<void()> action;
        bool fired = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tarvik::transport

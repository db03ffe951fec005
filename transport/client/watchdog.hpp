#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include "transport/client/lazy_timer.hpp"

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

// The bound of one connection's batches of writes, each ended or given up by its own deadline as a Watchdog
// around it would, with one timer for the connection that is set again only when it fires, instead of twice
// a batch: the live loop writes about ten batches a second. Use it on one strand.
class WriteGuard {
  public:
    WriteGuard(boost::asio::any_io_executor executor, std::function<void()> on_expiry)
        : on_expiry_(std::move(on_expiry)), timer_(executor, [this] { check(); }) {}

    // A batch starts: the action runs if the batch has not ended by the deadline.
    void begin(std::chrono::steady_clock::time_point deadline) {
        deadline_ = deadline;
        timer_.fire_by(deadline);
    }
    void end() { deadline_.reset(); }
    // The action has run; the connection's writes are over.
    bool fired() const { return fired_; }

  private:
    // The timer fires at the deadline of a batch that may have ended since: only a batch still running past
    // its own deadline is given up.
    void check() {
        if (!deadline_ || fired_) {
            return;
        }
        if (std::chrono::steady_clock::now() < *deadline_) {
            timer_.fire_by(*deadline_);
            return;
        }
        fired_ = true;
        on_expiry_();
    }

    std::function<void()> on_expiry_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool fired_ = false;
    LazyTimer timer_;
};

}  // namespace tarvik::transport

#pragma once

// An unbounded multi-producer, single-consumer channel.
//
// make_channel<T>() gives a Sender (copyable: every copy is one more sender) and a Receiver (move-only). A
// send never blocks. The channel ends when every sender is gone or the receiver closes it; the receiver still
// gets what was queued before, then sees the end. Senders see that the receiver is gone or closed the channel
// by send returning false.
//
// Threads: Senders may be used from any threads, one Sender object per thread at a time. The Receiver is used
// by one thread or coroutine at a time, and at most one receive (blocking or asynchronous) may be waiting.
// async_receive completes on the completion handler's associated executor, never inside send().

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/system_executor.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvik::platform {

// Why nothing was received.
enum class ReceiveError {
    empty,   // nothing arrived in time (or at once, for try_receive)
    closed,  // the channel has ended and the queue is drained
};

template <class T>
class Sender;
template <class T>
class Receiver;

namespace detail {

template <class T>
struct ChannelState {
    using Signature = void(boost::system::error_code, std::optional<T>);
    using Handler = boost::asio::any_completion_handler<Signature>;

    struct Waiter {
        Handler handler;
        boost::asio::any_io_executor executor;  // the handler's own, where it must run
        boost::asio::cancellation_slot slot;
        std::uint64_t id = 0;
    };

    // Completes a waiting asynchronous receive on its own executor.
    static void complete(Waiter waiter, boost::system::error_code error, std::optional<T> value) {
        auto executor = waiter.executor;
        boost::asio::post(executor, [handler = std::move(waiter.handler), slot = waiter.slot, error,
                                     value = std::move(value)]() mutable {
            // The slot belongs to the waiting coroutine and is only touched on its executor.
            if (slot.is_connected()) {
                slot.clear();
            }
            std::move(handler)(error, std::move(value));
        });
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_gone = false;
    std::optional<Waiter> waiter;
    std::uint64_t next_waiter_id = 0;

    // Whether a receive can complete now: a value is queued, or the channel has ended. Call with mutex held.
    bool has_news() const { return !queue.empty() || senders == 0 || receiver_gone; }
};

}  // namespace detail

template <class T>
class Sender {
  public:
    Sender(const Sender& other) : state_(other.state_) { attach(); }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(const Sender& other) {
        if (this != &other) {
            detach();
            state_ = other.state_;
            attach();
        }
        return *this;
    }
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            detach();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Sender() { detach(); }

    // Queues the value, or drops it and returns false when the receiver is gone or closed the channel.
    bool send(T value) const {
        std::unique_lock lock(state_->mutex);
        if (state_->receiver_gone) {
            return false;
        }
        if (state_->waiter) {
            auto waiter = std::move(*state_->waiter);
            state_->waiter.reset();
            lock.unlock();
            State::complete(std::move(waiter), {}, std::move(value));
            return true;
        }
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->ready.notify_one();
        return true;
    }

    // Whether the receiver is gone or closed the channel (a send would be refused).
    bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->receiver_gone;
    }

  private:
    using State = detail::ChannelState<T>;
    friend class Receiver<T>;
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();

    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void attach() {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void detach() {
        if (!state_) {
            return;  // moved from
        }
        std::unique_lock lock(state_->mutex);
        if (--state_->senders == 0) {
            std::optional<typename State::Waiter> waiter = std::move(state_->waiter);
            state_->waiter.reset();
            lock.unlock();
            state_->ready.notify_all();
            if (waiter) {
                State::complete(std::move(*waiter), {}, std::nullopt);
            }
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

template <class T>
class Receiver {
  public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    // Closes the channel and drops what is still queued.
    ~Receiver() { release(); }

    // Blocks until a value arrives; nothing once the channel has ended and the queue is drained.
    std::optional<T> receive() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return state_->has_news(); });
        return take(lock);
    }

    // Blocks for at most timeout.
    template <class Rep, class Period>
    std::expected<T, ReceiveError> receive_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(state_->mutex);
        bool woken = state_->ready.wait_for(lock, timeout, [&] { return state_->has_news(); });
        if (!woken) {
            return std::unexpected(ReceiveError::empty);
        }
        return to_expected(take(lock));
    }

    // Does not block.
    std::expected<T, ReceiveError> try_receive() {
        std::unique_lock lock(state_->mutex);
        if (!state_->has_news()) {
            return std::unexpected(ReceiveError::empty);
        }
        return to_expected(take(lock));
    }

    // Waits for a value from an Asio coroutine or any completion token. Completes with (no error, value),
    // with (no error, nullopt) once every sender is gone and the queue is drained, or with operation_aborted
    // when the operation is cancelled through its cancellation slot or the receiver is closed meanwhile.
    // Signature: void(boost::system::error_code, std::optional<T>).
    template <class CompletionToken>
    auto async_receive(CompletionToken&& token) {
        return boost::asio::async_initiate<CompletionToken, typename State::Signature>(
            [state = state_](auto concrete_handler) {
                boost::asio::any_io_executor executor =
                    boost::asio::get_associated_executor(concrete_handler, boost::asio::system_executor());
                // The type-erased handler takes over the caller's cancellation slot and offers its own.
                typename State::Handler handler(std::move(concrete_handler));
                auto slot = boost::asio::get_associated_cancellation_slot(handler);
                std::unique_lock lock(state->mutex);
                if (state->has_news()) {
                    std::optional<T> value;
                    if (!state->queue.empty()) {
                        value = std::move(state->queue.front());
                        state->queue.pop_front();
                    }
                    lock.unlock();
                    State::complete(typename State::Waiter{std::move(handler), executor, {}, 0}, {},
                                    std::move(value));
                    return;
                }
                std::uint64_t id = state->next_waiter_id++;
                if (slot.is_connected()) {
                    slot.assign([weak = std::weak_ptr<State>(state), id](boost::asio::cancellation_type) {
                        if (auto alive = weak.lock()) {
                            cancel_waiter(*alive, id);
                        }
                    });
                }
                state->waiter.emplace(typename State::Waiter{std::move(handler), executor, slot, id});
            },
            token);
    }

    // Refuses further sends. What is queued can still be received; after that the channel has ended. A
    // waiting asynchronous receive with nothing to receive completes with (no error, nullopt).
    void close() {
        std::unique_lock lock(state_->mutex);
        state_->receiver_gone = true;
        std::optional<typename State::Waiter> waiter = std::move(state_->waiter);
        state_->waiter.reset();
        lock.unlock();
        if (waiter) {
            State::complete(std::move(*waiter), {}, std::nullopt);
        }
    }

  private:
    using State = detail::ChannelState<T>;
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel();

    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Aborts the waiting receive if it is still the one with this id.
    static void cancel_waiter(State& state, std::uint64_t id) {
        std::unique_lock lock(state.mutex);
        if (!state.waiter || state.waiter->id != id) {
            return;
        }
        auto waiter = std::move(*state.waiter);
        state.waiter.reset();
        lock.unlock();
        State::complete(std::move(waiter), boost::asio::error::operation_aborted, std::nullopt);
    }

    // Closes the channel and drops what is queued, outside the lock.
    void release() {
        if (!state_) {
            return;  // moved from
        }
        close();
        std::unique_lock lock(state_->mutex);
        std::deque<T> dropped = std::move(state_->queue);
        state_->queue.clear();
        lock.unlock();
    }

    std::optional<T> take(std::unique_lock<std::mutex>&) {
        if (state_->queue.empty()) {
            return std::nullopt;
        }
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        return value;
    }

    static std::expected<T, ReceiveError> to_expected(std::optional<T>&& value) {
        if (!value) {
            return std::unexpected(ReceiveError::closed);
        }
        return std::move(*value);
    }

    std::shared_ptr<State> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace tarvik::platform

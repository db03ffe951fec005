#pragma once

// One call at a time, its answer shared: callers that arrive while the call runs wait for it and take its
// result instead of starting another. Suits a costly probe that many callers may ask for at once.
//
// Threads: any. The call runs on the thread of the caller that started it.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvik::platform {

template <class T>
class SharedCall {
  public:
    // Runs `call`, or waits for the run under way and answers its result (rethrowing what it threw).
    template <class F>
    T run(F&& call) {
        std::unique_lock lock(mutex_);
        if (auto flight = running_) {
            done_.wait(lock, [&] { return flight->finished; });
            if (flight->error) {
                std::rethrow_exception(flight->error);
            }
            return *flight->result;
        }
        auto flight = std::make_shared<Flight>();
        running_ = flight;
        lock.unlock();
        try {
            flight->result.emplace(call());
        } catch (...) {
            flight->error = std::current_exception();
        }
        lock.lock();
        flight->finished = true;
        running_.reset();
        done_.notify_all();
        if (flight->error) {
            std::rethrow_exception(flight->error);
        }
        return *flight->result;
    }

  private:
    struct Flight {
        std::optional<T> result;
        std::exception_ptr error;
        bool finished = false;
    };

    std::mutex mutex_;
    std::condition_variable done_;
    std::shared_ptr<Flight> running_;
};

}  // namespace tarvik::platform

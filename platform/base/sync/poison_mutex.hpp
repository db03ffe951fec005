#pragma once

// A mutex that guards one value and is marked poisoned when a holder leaves its scope by an exception, so
// that later holders can tell that the value may be half-changed. Callers decide what poisoning means for
// them: fail with a text naming the state, or carry on with the data as it is.
//
// Threads: any; lock() blocks like std::mutex. Do not hold two of these in different orders.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace tarvik::platform {

template <class T>
class PoisonMutex {
  public:
    class Guard {
      public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_lock_) {
                owner_->poisoned_ = true;
            }
        }

        // Whether an earlier holder left by an exception. The data is reachable either way.
        bool poisoned() const { return poisoned_at_lock_; }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

        // Waits on a condition variable with this lock held, as std::condition_variable::wait does.
        template <class Predicate>
        void wait(std::condition_variable& condition, Predicate ready) {
            condition.wait(lock_, std::move(ready));
        }
        // Returns false when the time ran out before ready() held.
        template <class Rep, class Period, class Predicate>
        bool wait_for(std::condition_variable& condition, std::chrono::duration<Rep, Period> timeout,
                      Predicate ready) {
            return condition.wait_for(lock_, timeout, std::move(ready));
        }

      private:
        friend class PoisonMutex;
        explicit Guard(PoisonMutex& owner)
            : owner_(&owner),
              lock_(owner.mutex_),
              exceptions_at_lock_(std::uncaught_exceptions()),
              poisoned_at_lock_(owner.poisoned_) {}

        PoisonMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_lock_;
        bool poisoned_at_lock_;
    };

    PoisonMutex() = default;
    explicit PoisonMutex(T value) : value_(std::move(value)) {}
    PoisonMutex(const PoisonMutex&) = delete;
    PoisonMutex& operator=(const PoisonMutex&) = delete;

    Guard lock() { return Guard(*this); }

    bool is_poisoned() const {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }
    // For a holder that has repaired the value.
    void clear_poison() {
        std::lock_guard lock(mutex_);
        poisoned_ = false;
    }

  private:
    mutable std::mutex mutex_;
    bool poisoned_ = false;  // guarded by mutex_
    T value_;                // guarded by mutex_
};

}  // namespace tarvik::platform

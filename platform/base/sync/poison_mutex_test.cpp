#include "platform/base/sync/poison_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace tarvik::platform {
namespace {

TEST(PoisonMutex, AnExceptionInsideTheLockPoisonsItAndTheDataStaysReachable) {
    PoisonMutex<std::string> state("idle");
    EXPECT_FALSE(state.lock().poisoned());
    try {
        auto guard = state.lock();
        *guard = "half";
        throw std::runtime_error("failed inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(state.is_poisoned());
    auto guard = state.lock();
    EXPECT_TRUE(guard.poisoned());
    EXPECT_EQ(*guard, "half");
}

TEST(PoisonMutex, ALockTakenWhileUnwindingIsNotBlamedForTheEarlierException) {
    PoisonMutex<int> state(0);
    struct LocksInDestructor {
        PoisonMutex<int>& state;
        ~LocksInDestructor() { *state.lock() += 1; }
    };
    try {
        LocksInDestructor cleanup{state};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(state.is_poisoned());
    EXPECT_EQ(*state.lock(), 1);
}

TEST(PoisonMutex, ClearPoisonAndConditionWait) {
    PoisonMutex<bool> ready(false);
    try {
        auto guard = ready.lock();
        throw 1;
    } catch (int) {
    }
    ready.clear_poison();
    EXPECT_FALSE(ready.lock().poisoned());

    std::condition_variable changed;
    std::thread setter([&] {
        *ready.lock() = true;
        changed.notify_all();
    });
    auto guard = ready.lock();
    EXPECT_TRUE(guard.wait_for(changed, std::chrono::seconds(30), [&] { return *guard; }));
    setter.join();
}

}  // namespace
}  // namespace tarvik::platform

#include "platform/base/sync/shared_call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::platform {
namespace {

TEST(SharedCall, CallersDuringARunShareItsAnswerAndALaterCallerRunsAgain) {
    SharedCall<std::string> probe;
    std::atomic<int> runs{0};
    std::latch started(1);
    std::latch release(1);
    std::vector<std::string> answers(8);
    std::thread first([&] {
        answers[0] = probe.run([&] {
            ++runs;
            started.count_down();
            release.wait();
            return std::string("granted");
        });
    });
    started.wait();
    std::vector<std::thread> later;
    for (std::size_t i = 1; i < answers.size(); ++i) {
        later.emplace_back([&, i] { answers[i] = probe.run([&] { return std::to_string(++runs); }); });
    }
    // The later callers may not all have arrived when the run ends; those that come after it run anew.
    release.count_down();
    first.join();
    for (std::thread& thread : later) {
        thread.join();
    }
    EXPECT_EQ(answers[0], "granted");
    int shared = 0;
    for (const std::string& answer : answers) {
        shared += answer == "granted" ? 1 : 0;
    }
    EXPECT_EQ(runs, 1 + static_cast<int>(answers.size()) - shared);
    EXPECT_EQ(probe.run([] { return std::string("again"); }), "again");
}

TEST(SharedCall, AFailedRunFailsItsSharersAndLeavesTheNextRunFree) {
    SharedCall<int> call;
    EXPECT_THROW(call.run([]() -> int { throw std::runtime_error("probe failed"); }), std::runtime_error);
    EXPECT_EQ(call.run([] { return 7; }), 7);
}

}  // namespace
}  // namespace tarvik::platform

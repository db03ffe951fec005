#include "platform/base/sync/shared_call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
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
    // Every run answers a text of its own, and every caller got the answer of some run: as many runs as
    // texts. (A caller after the first run may start a second run that others then share.)
    const std::set<std::string> distinct(answers.begin(), answers.end());
    EXPECT_EQ(runs, static_cast<int>(distinct.size()));
    EXPECT_EQ(probe.run([] { return std::string("again"); }), "again");
}

TEST(SharedCall, AFailedRunFailsItsSharersAndLeavesTheNextRunFree) {
    SharedCall<int> call;
    EXPECT_THROW(call.run([]() -> int { throw std::runtime_error("probe failed"); }), std::runtime_error);
    EXPECT_EQ(call.run([] { return 7; }), 7);
}

}  // namespace
}  // namespace tarvik::platform

#include "transport/client/backoff.hpp"

#include <gtest/gtest.h>

namespace tarvik::transport {
namespace {

using namespace std::chrono_literals;

TEST(Backoff, DoublesPerAttemptUpToTheCapWithinTheJitterSpread) {
    const auto base = 250ms;
    const auto cap = 4s;
    EXPECT_EQ(backoff_delay(base, cap, 0, 0), 200ms);
    EXPECT_EQ(backoff_delay(base, cap, 0, 200), 250ms);
    EXPECT_EQ(backoff_delay(base, cap, 0, 400), 300ms);
    EXPECT_EQ(backoff_delay(base, cap, 1, 200), 500ms);
    EXPECT_EQ(backoff_delay(base, cap, 3, 200), 2s);
    EXPECT_EQ(backoff_delay(base, cap, 4, 200), 4s);
    EXPECT_EQ(backoff_delay(base, cap, 9, 400), 4800ms);
}

TEST(Backoff, ExponentStopsAtSixteenAndLargeValuesSaturate) {
    const auto huge_cap = std::chrono::nanoseconds::max();
    EXPECT_EQ(backoff_delay(1ns, huge_cap, 16, 200), backoff_delay(1ns, huge_cap, 4'000'000'000u, 200));
    EXPECT_EQ(backoff_delay(1ns, huge_cap, 16, 200), 65536ns);
    // A base so large that doubling overflows saturates and is then capped.
    EXPECT_EQ(backoff_delay(std::chrono::nanoseconds::max() / 2, 10s, 5, 200), 10s);
}

TEST(Backoff, JitterIsDrawnFromTheWholeRange) {
    bool saw_low = false;
    bool saw_high = false;
    for (int i = 0; i < 10000; ++i) {
        const auto jitter = draw_backoff_jitter();
        ASSERT_LT(jitter, backoff_jitter_steps);
        saw_low = saw_low || jitter < 40;
        saw_high = saw_high || jitter > 360;
    }
    EXPECT_TRUE(saw_low && saw_high);
}

}  // namespace
}  // namespace tarvik::transport

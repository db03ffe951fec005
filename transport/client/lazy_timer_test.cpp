/*
 * Runs LazyTimer, and the WriteGuard from the watchdog header, against a real io_context and the
 * steady clock. Callbacks record when they ran, and io.run() returns once no wait is outstanding,
 * so the checks after it see the final outcome. Time checks are lower bounds only, because a
 * loaded machine may run a handler late.
 */
#include "transport/client/lazy_timer.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <vector>

#include "transport/client/watchdog.hpp"

namespace tarvik::transport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each case runs the context until no work is left: a timer still set for the far deadline would hang it.
TEST(LazyTimer, FiresByTheEarliestDeadlineAskedAndThenRests) {
    for (const bool earlier_first : {true, false}) {
        SCOPED_TRACE(earlier_first ? "earlier deadline first" : "later deadline first");
        boost::asio::io_context io;
        std::vector<Clock::time_point> fired;
        LazyTimer timer(io.get_executor(), [&] { fired.push_back(Clock::now()); });
        const auto start = Clock::now();
        if (earlier_first) {
            timer.fire_by(start + 30ms);
            timer.fire_by(start + 1h);  // left as it is: the timer fires early once
        } else {
            timer.fire_by(start + 1h);
            // The earlier deadline replaces the one-hour wait, whose handler then ends without
            // calling on_fire.
            timer.fire_by(start + 30ms);
        }
        io.run();
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_GE(fired[0], start + 30ms);
    }
}

// The deadline has passed before the wait starts, but no handler can run until io.run(). By then
// the destructor has cleared on_fire, and the handler's own share of the state keeps that check
// valid.
TEST(LazyTimer, GoneBeforeItsPassedWaitRunsNothing) {
    boost::asio::io_context io;
    bool fired = false;
    {
        LazyTimer timer(io.get_executor(), [&] { fired = true; });
        timer.fire_by(Clock::now() - 1s);
    }
    io.run();
    EXPECT_FALSE(fired);
}

// In the third case the timer may wake at 30 ms for a batch that has ended; giving up is due only
// at 120 ms, and just once.
TEST(WriteGuard, OnlyABatchStillRunningPastItsOwnDeadlineIsGivenUp) {
    struct Case {
        const char* name;
        bool first_ends;
        bool second_begins;
        bool gives_up;
    };
    for (const Case& c :
         {Case{"the batch ends in time", true, false, false}, Case{"the batch runs on", false, false, true},
          Case{"a later batch runs past its deadline", true, true, true}}) {
        SCOPED_TRACE(c.name);
        boost::asio::io_context io;
        std::vector<Clock::time_point> given_up;
        WriteGuard guard(io.get_executor(), [&] { given_up.push_back(Clock::now()); });
        const auto start = Clock::now();
        guard.begin(start + 30ms);
        if (c.first_ends) {
            guard.end();
        }
        if (c.second_begins) {
            guard.begin(start + 120ms);  // the timer set for the first batch fires and is set again
        }
        io.run();
        ASSERT_EQ(given_up.size(), c.gives_up ? 1u : 0u);
        EXPECT_EQ(guard.fired(), c.gives_up);
        if (c.second_begins) {
            EXPECT_GE(given_up[0], start + 120ms);
        }
    }
}

}  // namespace
}  // namespace tarvik::transport

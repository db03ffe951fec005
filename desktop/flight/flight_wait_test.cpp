#include "desktop/flight/flight_wait.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace tarvik::flight {
namespace {

using namespace std::chrono_literals;

// The flight's side as the main thread runs it: claim, then (when it won) hide and signal.
bool fly(FlightLink& link) {
    if (!link.claim->claim()) {
        return false;
    }
    link.hidden.send(Hidden{});
    return true;
}

TEST(WaitFlight, AFlightThatSignalsInTimeKeepsTheHideToItself) {
    auto [flight, waiter] = make_flight_links();
    std::thread main_thread([&flight] { EXPECT_TRUE(fly(flight)); });
    EXPECT_FALSE(wait_flight(waiter, 10s));
    main_thread.join();
}

TEST(WaitFlight, NoFlightInTimeLeavesTheHideToTheCommandAndALateFlightDoesNothing) {
    auto [flight, waiter] = make_flight_links();
    EXPECT_TRUE(wait_flight(waiter, 20ms));
    EXPECT_FALSE(fly(flight));
}

TEST(WaitFlight, AFlightThatNeverRunsEndsTheWaitAtOnce) {
    auto [flight, waiter] = make_flight_links();
    { FlightLink dropped = std::move(flight); }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_flight(waiter, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(WaitFlight, AFlightThatClaimsAtTheDeadlineIsWaitedFor) {
    // The flight claims the flag before the wait runs out but signals only after it: the waiter loses the
    // claim and must wait for the signal rather than answer at once.
    auto [flight, waiter] = make_flight_links();
    ASSERT_TRUE(flight.claim->claim());
    std::thread main_thread([&flight] {
        std::this_thread::sleep_for(50ms);  // orders the send after the deadline; either order must pass
        flight.hidden.send(Hidden{});
    });
    EXPECT_FALSE(wait_flight(waiter, 1ms));
    main_thread.join();
}

}  // namespace
}  // namespace tarvik::flight

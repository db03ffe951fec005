#pragma once
// Who hides the main window when it flies to the island: the flight on the main thread, or the command's
// waiter when the flight does not take over in time. Both claim one once-only flag; the side that claims it
// hides the window, and the flight then signals the waiter that it has asked for the hide.

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "platform/base/channel/channel.hpp"

namespace tarvik::flight {

// How long the command waits for the flight to take over.
inline constexpr std::chrono::milliseconds kFlightWait{500};

struct Hidden {};

// What one call shares between its flight and its waiter.
struct FlightClaim {
    std::atomic<bool> done = false;

    // True for the one caller that claims the flag first.
    bool claim() { return !done.exchange(true); }
};

struct FlightLink {
    std::shared_ptr<FlightClaim> claim;
    // The flight's end: one send after it asked for the hide. Dropping it unsent tells the waiter that no
    // flight will come.
    platform::Sender<Hidden> hidden;
};

struct WaiterLink {
    std::shared_ptr<FlightClaim> claim;
    platform::Receiver<Hidden> hidden;
};

std::pair<FlightLink, WaiterLink> make_flight_links();

// The waiter, on a thread that may block: true when the flight did not take over within `wait` (or will never
// run) and the caller must hide the window itself; false when the flight hid it. When the flight claims the
// flag just as the wait runs out, waits on for its signal, which it sends in the same main-thread turn.
bool wait_flight(WaiterLink& link, std::chrono::nanoseconds wait = kFlightWait);

}  // namespace tarvik::flight

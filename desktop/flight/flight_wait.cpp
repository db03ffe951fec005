#include "desktop/flight/flight_wait.hpp"

namespace tarvik::flight {

std::pair<FlightLink, WaiterLink> make_flight_links() {
    auto claim = std::make_shared<FlightClaim>();
    auto [sender, receiver] = platform::make_channel<Hidden>();
    return {FlightLink{claim, std::move(sender)}, WaiterLink{claim, std::move(receiver)}};
}

bool wait_flight(WaiterLink& link, std::chrono::nanoseconds wait) {
    // The channel's wait runs on the steady clock, which does not jump with the wall clock.
    if (link.hidden.receive_for(wait)) {
        return false;
    }
    if (link.claim->claim()) {
        return true;
    }
    // The flight took the claim first and is hiding the window: only the wait matters, not what ends it.
    (void)link.hidden.receive();
    return false;
}

}  // namespace tarvik::flight

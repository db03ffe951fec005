#pragma once
// The flight's path: where the picture of the main window lands (the small card panel under the island), and
// what it looks like at each moment: it moves and shrinks onto the target over 0.76 s while it turns black
// over the first 0.6 s, then fades out over 0.11 s.

#include <chrono>

#include "desktop/animation/timing_curve.hpp"
#include "desktop/mascot/placement.hpp"
#include "platform/panels/panels.hpp"

namespace tarvik::flight {

inline constexpr std::chrono::milliseconds kMoveDuration{760};
inline constexpr std::chrono::milliseconds kDarkenDuration{600};
inline constexpr std::chrono::milliseconds kFadeDuration{110};
inline constexpr std::chrono::milliseconds kFlightEnd = kMoveDuration + kFadeDuration;
inline constexpr animation::TimingCurve kMoveCurve{0.55, 0, 0.1, 1};
inline constexpr animation::TimingCurve kDarkenCurve{0.8, 0, 0.6, 1};

// The small card panel with a body 88 high under the island of `layout`, 6 pixels in on each side.
platform::Frame flight_target(const mascot::IslandLayout& layout);

struct FlightFrame {
    platform::Frame frame;
    double darkness = 0;  // how black the picture has turned, 0 to 1
    double opacity = 1;
    bool ended = false;  // the picture is gone
    bool operator==(const FlightFrame&) const = default;
};

// The picture `elapsed` after it took the main window's place at `source`.
FlightFrame flight_frame(platform::Frame source, platform::Frame target, std::chrono::nanoseconds elapsed);

}  // namespace tarvik::flight

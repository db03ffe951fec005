#include "desktop/flight/flight_path.hpp"

namespace tarvik::flight {

namespace {

constexpr double kTargetBodyHeight = 88;
constexpr double kTargetInset = 6;

double between(double from, double to, double progress) {
    return from + (to - from) * progress;
}

}  // namespace

platform::Frame flight_target(const mascot::IslandLayout& layout) {
    mascot::UpRect rect = mascot::panel_frame(layout, mascot::kSmall, kTargetBodyHeight);
    rect.left += kTargetInset;
    rect.width -= 2 * kTargetInset;
    return mascot::desktop_frame(rect);
}

FlightFrame flight_frame(platform::Frame source, platform::Frame target, std::chrono::nanoseconds elapsed) {
    const double moved = kMoveCurve.at(animation::fraction_of(elapsed, kMoveDuration));
    FlightFrame frame;
    frame.frame = {between(source.x, target.x, moved), between(source.y, target.y, moved),
                   between(source.width, target.width, moved), between(source.height, target.height, moved)};
    frame.darkness = kDarkenCurve.at(animation::fraction_of(elapsed, kDarkenDuration));
    frame.opacity = animation::Tween{1, 0, kFadeDuration}.at(elapsed - kMoveDuration);
    frame.ended = elapsed >= kFlightEnd;
    return frame;
}

}  // namespace tarvik::flight

#include "platform/panels/panels.hpp"

#include <algorithm>

namespace tarvik::platform {

namespace {

double overlap(double start_a, double length_a, double start_b, double length_b) {
    return std::max(0.0, std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b));
}

}  // namespace

const Screen* screen_holding(std::span<const Screen> screens, Frame frame) {
    const Screen* best = nullptr;
    double best_area = 0;
    for (const Screen& screen : screens) {
        const double area = overlap(screen.frame.x, screen.frame.width, frame.x, frame.width) *
                            overlap(screen.frame.y, screen.frame.height, frame.y, frame.height);
        if (area > best_area) {
            best = &screen;
            best_area = area;
        }
    }
    return best;
}

const Screen* screen_at(std::span<const Screen> screens, DesktopPoint point) {
    for (const Screen& screen : screens) {
        if (screen.frame.contains(point)) {
            return &screen;
        }
    }
    return nullptr;
}

std::string panel_not_found(std::string_view label) {
    return "no panel labelled " + std::string(label);
}

}  // namespace tarvik::platform

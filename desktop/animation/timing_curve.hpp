#pragma once
// Timing curves: how far an animation has come (0 to 1) at a fraction of its duration (0 to 1), as a cubic
// Bezier curve from (0, 0) to (1, 1) through two control points, the way CSS and the desktop's animation
// frameworks describe easing.

#include <chrono>

namespace tarvik::animation {

class TimingCurve {
  public:
    // Control points (x1, y1) and (x2, y2); x1 and x2 must lie in [0, 1] so that time only moves forwards.
    constexpr TimingCurve(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    // Progress at `time` (a fraction of the duration); times outside [0, 1] are clamped to the ends.
    [[nodiscard]] double at(double time) const;

  private:
    double x1_, y1_, x2_, y2_;
};

// The ease-in-ease-out curve that animations take when they name none.
inline constexpr TimingCurve kDefaultTiming{0.25, 0.1, 0.25, 1.0};

// A value moving from `from` to `to` over `duration` along `curve`.
struct Tween {
    double from = 0;
    double to = 1;
    std::chrono::nanoseconds duration{0};
    TimingCurve curve = kDefaultTiming;

    // The value `elapsed` after the start: `from` before it, `to` from the end on.
    [[nodiscard]] double at(std::chrono::nanoseconds elapsed) const;
};

// Fraction of `duration` that `elapsed` makes, clamped into [0, 1]; 1 for a duration of zero or less.
double fraction_of(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration);

}  // namespace tarvik::animation

#include "desktop/animation/timing_curve.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::animation {

namespace {

// One coordinate of the curve at parameter s, with end points 0 and 1 and control values a and b.
double bezier(double a, double b, double s) {
    const double rest = 1 - s;
    return 3 * rest * rest * s * a + 3 * rest * s * s * b + s * s * s;
}

double bezier_slope(double a, double b, double s) {
    const double rest = 1 - s;
    return 3 * rest * rest * a + 6 * rest * s * (b - a) + 3 * s * s * (1 - b);
}

}  // namespace

double TimingCurve::at(double time) const {
    if (!(time > 0)) {
        return 0;
    }
    if (time >= 1) {
        return 1;
    }
    // The parameter s whose x is `time`: Newton steps from s = time, then bisection where the slope is too
    // flat for them. x(s) rises monotonically because both x controls lie in [0, 1].
    double s = time;
    for (int step = 0; step < 8; ++step) {
        const double error = bezier(x1_, x2_, s) - time;
        if (std::abs(error) < 1e-7) {
            return bezier(y1_, y2_, s);
        }
        const double slope = bezier_slope(x1_, x2_, s);
        if (std::abs(slope) < 1e-6) {
            break;
        }
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double lo = 0;
    double hi = 1;
    s = time;
    for (int step = 0; step < 60 && hi - lo > 1e-9; ++step) {
        if (bezier(x1_, x2_, s) < time) {
            lo = s;
        } else {
            hi = s;
        }
        s = (lo + hi) / 2;
    }
    return bezier(y1_, y2_, s);
}

double fraction_of(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return 1;
    }
    return std::clamp(static_cast<double>(elapsed.count()) / static_cast<double>(duration.count()), 0.0, 1.0);
}

double Tween::at(std::chrono::nanoseconds elapsed) const {
    return from + (to - from) * curve.at(fraction_of(elapsed, duration));
}

}  // namespace tarvik::animation

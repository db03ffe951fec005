#include "desktop/animation/timing_curve.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tarvik::animation {
namespace {

using namespace std::chrono_literals;

struct CurveCase {
    TimingCurve curve;
    std::array<double, 5> expected;  // at 0.1, 0.25, 0.5, 0.75, 0.9, from a bisection of the curve
};

TEST(TimingCurve, MatchesTheBezierCurveOfItsControlPoints) {
    const std::array<double, 5> times{0.1, 0.25, 0.5, 0.75, 0.9};
    const CurveCase cases[] = {
        {kDefaultTiming, {0.094796, 0.408511, 0.802403, 0.960459, 0.994316}},
        {TimingCurve(0.55, 0, 0.1, 1), {0.013523, 0.135374, 0.796097, 0.966709, 0.995488}},
        {TimingCurve(0.8, 0, 0.6, 1), {0.005646, 0.040632, 0.224439, 0.763413, 0.974137}},
        {TimingCurve(0, 0, 1, 1), {0.1, 0.25, 0.5, 0.75, 0.9}},
    };
    for (const CurveCase& c : cases) {
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(c.curve.at(times[i]), c.expected[i], 1e-5) << "at " << times[i];
        }
    }
}

TEST(TimingCurve, EndsAndOutsideTimesAreClamped) {
    const TimingCurve steep(0.55, 0, 0.1, 1);
    EXPECT_EQ(steep.at(0), 0);
    EXPECT_EQ(steep.at(1), 1);
    EXPECT_EQ(steep.at(-3), 0);
    EXPECT_EQ(steep.at(7), 1);
    EXPECT_EQ(steep.at(std::nan("")), 0);
}

TEST(TimingCurve, NeverGoesBackwards) {
    // Control x values at the ends of [0, 1] make the slope vanish there, where Newton steps alone fail.
    for (const TimingCurve& curve : {kDefaultTiming, TimingCurve(1, 0, 0, 1), TimingCurve(0, 1, 1, 0)}) {
        double last = 0;
        for (int i = 0; i <= 1000; ++i) {
            const double value = curve.at(i / 1000.0);
            EXPECT_GE(value, last - 1e-9) << "at " << i / 1000.0;
            last = value;
        }
    }
}

TEST(FractionOf, ClampsAndTreatsNoDurationAsDone) {
    EXPECT_EQ(fraction_of(125ms, 250ms), 0.5);
    EXPECT_EQ(fraction_of(-5ms, 250ms), 0);
    EXPECT_EQ(fraction_of(1s, 250ms), 1);
    EXPECT_EQ(fraction_of(0ms, 0ms), 1);
}

TEST(Tween, RunsFromItsStartToItsEndAlongItsCurve) {
    const Tween fade_out{0.8, 0, 250ms};
    EXPECT_EQ(fade_out.at(-1ms), 0.8);
    EXPECT_NEAR(fade_out.at(125ms), 0.8 * (1 - 0.802403), 1e-5);
    EXPECT_EQ(fade_out.at(250ms), 0);
    EXPECT_EQ(fade_out.at(10s), 0);
}

}  // namespace
}  // namespace tarvik::animation

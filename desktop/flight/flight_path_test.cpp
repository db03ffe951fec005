#include "desktop/flight/flight_path.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/panels/panels_double.hpp"

namespace tarvik::flight {
namespace {

using namespace std::chrono_literals;
using mascot::IslandLayout;
using mascot::Look;
using platform::Frame;

IslandLayout layout_on(const platform::Screen& screen, Look look, mascot::IslandSpot spot = {}) {
    return mascot::island_layout(mascot::geometry_of_screen(screen), look, spot);
}

TEST(FlightTarget, IsTheSmallPanelUnderTheIslandSixPixelsIn) {
    struct Case {
        const char* name;
        IslandLayout layout;
        Frame target;
    };
    for (const Case& c : std::vector<Case>{
             // max(notch + 72, 400) wide, 88 + the band beside the notch high, centred, from the screen's
             // top.
             {"190-wide notch",
              layout_on(platform::notch_screen({0, 0, 1512, 982}, 38, 190), Look::notch),
              {756 - 200, 0, 400, 88 + 38}},
             {"400-wide notch",
              layout_on(platform::notch_screen({0, 0, 1512, 982}, 38, 400), Look::notch),
              {756 - 236, 0, 472, 88 + 38}},
             // No notch: the island is as high as the desktop's top bar, 30 without one.
             {"top bar",
              layout_on(platform::plain_screen({0, 0, 1920, 1080}, 32), Look::notch),
              {960 - 200, 0, 400, 88 + 32}},
             {"no top bar",
              layout_on(platform::plain_screen({1920, 0, 1280, 1024}, 0), Look::notch),
              {1920 + 640 - 200, 0, 400, 88 + 30}},
             // The pill: a 0 x 30 island 6 below its top line, the panel kept inside the pill's window.
             {"pill at the top",
              layout_on(platform::plain_screen({0, 0, 1920, 1080}, 32), Look::pill),
              {960 - 200, 32 + 6, 400, 118}},
             {"pill at the right end, dropped",
              layout_on(platform::plain_screen({0, 0, 1920, 1080}, 32), Look::pill, {1.0, 1.0}),
              {1502, 950, 400, 118}},  // window (1184, 592 down), panel 12 in from its edges
         }) {
        EXPECT_EQ(flight_target(c.layout), c.target) << c.name;
    }
}

TEST(FlightFrame, MovesDarkensAndFadesOnItsTimeline) {
    const Frame source{100, 200, 1200, 800};
    const Frame target{760, 0, 400, 120};
    struct Case {
        std::chrono::nanoseconds at;
        Frame frame;
        double darkness;
        double opacity;
        bool ended;
    };
    // The move curve is at 0.796097 halfway through its 0.76 s.
    for (const Case& c : std::vector<Case>{
             {0ms, source, 0, 1, false},
             {380ms,
              {100 + 660 * 0.796097, 200 - 200 * 0.796097, 1200 - 800 * 0.796097, 800 - 680 * 0.796097},
              kDarkenCurve.at(380.0 / 600),
              1,
              false},
             {600ms, {}, 1, 1, false},
             {760ms, target, 1, 1, false},
             {815ms, target, 1, 1 - animation::kDefaultTiming.at(0.5), false},
             {870ms, target, 1, 0, true},
             {2s, target, 1, 0, true},
         }) {
        const FlightFrame frame = flight_frame(source, target, c.at);
        if (c.at != 600ms) {
            EXPECT_NEAR(frame.frame.x, c.frame.x, 1e-3) << c.at.count();
            EXPECT_NEAR(frame.frame.y, c.frame.y, 1e-3) << c.at.count();
            EXPECT_NEAR(frame.frame.width, c.frame.width, 1e-3) << c.at.count();
            EXPECT_NEAR(frame.frame.height, c.frame.height, 1e-3) << c.at.count();
        }
        EXPECT_NEAR(frame.darkness, c.darkness, 1e-9) << c.at.count();
        EXPECT_NEAR(frame.opacity, c.opacity, 1e-9) << c.at.count();
        EXPECT_EQ(frame.ended, c.ended) << c.at.count();
    }
}

TEST(FlightFrame, ShrinksSteadilyTowardTheTarget) {
    const Frame source{0, 100, 1600, 1000};
    const Frame target{760, 0, 400, 120};
    double last_width = source.width;
    for (auto at = 0ms; at <= kMoveDuration; at += 16ms) {
        const double width = flight_frame(source, target, at).frame.width;
        EXPECT_LE(width, last_width + 1e-9);
        last_width = width;
    }
}

}  // namespace
}  // namespace tarvik::flight

/*
 * Checks the screen geometry helpers and the in-memory panels double, with no display or real
 * clock. The geometry test compares results by address within one list of two adjoining screens.
 * The double's tests drive it by hand: advance() moves its time and runs what is due, while
 * move_pointer(), press() and release() feed the watchers. A panel is found under the label of the
 * window it was made from, until it is destroyed.
 */
#include "platform/panels/panels.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/panels/panels_double.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::platform {
namespace {

using std::chrono::milliseconds;

shell::WindowOptions labelled(std::string label) {
    shell::WindowOptions options;
    options.label = std::move(label);
    return options;
}

TEST(Screens, PicksTheScreenHoldingMostOfAFrameAndTheOneUnderAPoint) {
    // The first screen covers x from 0 up to 1920 and the second from 1920 up to 3432. `screens`
    // must not change afterwards, as the expected values point into it.
    const std::vector<Screen> screens{plain_screen({0, 0, 1920, 1080}, 32),
                                      notch_screen({1920, 0, 1512, 982}, 38, 190)};
    struct Case {
        Frame frame;
        const Screen* expected;
    };
    for (const Case& c : std::vector<Case>{
             {{100, 100, 50, 50}, &screens[0]},
             {{1900, 0, 100, 50}, &screens[1]},  // 20 px on the first, 80 on the second
             {{1870, 0, 100, 50}, &screens[0]},  // equal parts: the first
             {{-500, -500, 10, 10}, nullptr},
         }) {
        EXPECT_EQ(screen_holding(screens, c.frame), c.expected) << c.frame.x;
    }
    // Left and top edges belong to a screen, right and bottom edges don't: x 1919.5 is still on
    // the first, 1920 is on the second, and y 1080 is below both.
    EXPECT_EQ(screen_at(screens, {1919.5, 0}), &screens[0]);
    EXPECT_EQ(screen_at(screens, {1920, 0}), &screens[1]);
    EXPECT_EQ(screen_at(screens, {0, 1080}), nullptr);
    EXPECT_EQ(screens[1].top_left_width + 190 + screens[1].top_right_width, 1512);
    // The 38 px at the top are taken off the height: 982 - 38 = 944.
    EXPECT_EQ(screens[1].work_area, (Frame{1920, 38, 1512, 944}));
}

TEST(PanelsDouble, RunsTimersAndFrameTicksInTimeOrderOnlyWhenAdvanced) {
    PanelsDouble panels;
    shell::WindowDouble window(labelled("overlay"));
    auto panel = panels.make_panel(window, {}).value();
    std::vector<std::string> ran;
    panels.after(milliseconds(40), [&] { ran.push_back("timer 40"); });
    auto cancelled = panels.after(milliseconds(10), [&] { ran.push_back("cancelled"); });
    panels.after(milliseconds(0), [&] { ran.push_back("timer 0"); });
    int frames = 0;
    // The panel is never shown here, yet the double ticks it. Times are cut to whole milliseconds,
    // so a 60 Hz step of about 16.7 ms reads 16, 33, 50; the third call returns false and ends the
    // ticks.
    panel->each_frame([&](std::chrono::nanoseconds at) {
        ran.push_back("frame " + std::to_string(std::chrono::duration_cast<milliseconds>(at).count()));
        return ++frames < 3;
    });
    cancelled();
    // Even the timer with no delay waits for advance().
    EXPECT_TRUE(ran.empty());
    panels.advance(milliseconds(100));
    EXPECT_EQ(ran, (std::vector<std::string>{"timer 0", "frame 16", "frame 33", "timer 40", "frame 50"}));
    EXPECT_EQ(panels.now(), milliseconds(100));
    EXPECT_EQ(panels.pending_timers(), 0U);
}

TEST(PanelsDouble, PointerReachesAPanelOnlyInsideItsInputRegionWhileShown) {
    PanelsDouble panels;
    shell::WindowDouble window(labelled("mascot"));
    auto made = panels.make_panel(window, {});
    ASSERT_TRUE(made);
    // The same object as `made`, seen through the double's type, which adds takes_pointer_at.
    auto panel = panels.fake_panel("mascot");
    ASSERT_EQ(panel.get(), made->get());
    ASSERT_TRUE(panel->set_frame({100, 0, 300, 200}));
    EXPECT_FALSE(panel->takes_pointer_at({150, 50}));  // hidden
    ASSERT_TRUE(panel->order_front());
    EXPECT_TRUE(panel->takes_pointer_at({150, 50}));
    // The region is relative to the panel: with the frame at x 100 it covers desktop x from 110 up
    // to 130, with 130 itself outside.
    ASSERT_TRUE(panel->set_input_region(std::vector<Frame>{{10, 0, 20, 30}}));
    EXPECT_TRUE(panel->takes_pointer_at({110, 0}));
    EXPECT_FALSE(panel->takes_pointer_at({130, 0}));
    // An empty list takes no pointer at all, whereas a panel with no region set takes it over its
    // whole frame.
    ASSERT_TRUE(panel->set_input_region(std::vector<Frame>{}));
    EXPECT_FALSE(panel->takes_pointer_at({110, 0}));

    std::vector<PointerEvent> seen;
    Cancel stop = panels.watch_pointer([&](const PointerEvent& event) { seen.push_back(event); });
    panels.move_pointer({5, 6});
    // Carries the position of the last move, {5, 6}.
    panels.press(4);
    stop();
    panels.release(4);
    EXPECT_EQ(seen, (std::vector<PointerEvent>{{PointerEvent::Kind::move, 0, {5, 6}},
                                               {PointerEvent::Kind::press, 4, {5, 6}}}));
    ASSERT_TRUE(panel->destroy());
    EXPECT_EQ(panels.panel("mascot"), nullptr);
    EXPECT_EQ(panel->order_front().error(), "the window is gone");
}

}  // namespace
}  // namespace tarvik::platform

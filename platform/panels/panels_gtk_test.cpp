// Panels against a real X server: an image panel shown, moved and ticked by GDK's frame clock, timers, the
// desktop's reduce-motion setting, and pointer events from XInput2 as xdotool moves and clicks.
#include "platform/panels/panels_gtk.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/shell_double.hpp"

namespace tarvik::platform {
namespace {

using namespace std::chrono_literals;

// Runs the main loop until `done` holds or 10 s have passed; answers whether it held.
bool spin_until(const std::function<bool()>& done) {
    // The steady clock keeps the 10 s limit right even if the system time is set while a test
    // waits.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // FALSE makes the iteration return at once when no source is ready, so the deadline is
        // still checked when nothing happens; the 1 ms sleep keeps the wait from taking a whole
        // core.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// Returns once xdotool has exited, but the handlers run only when the main loop does, so callers
// follow it with spin_until. A failed ASSERT leaves this helper only, not the calling test.
void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class PanelsGtkTest : public testing::Test {
  protected:
    // Runs once, before the first fixture is built, so GTK is ready when make_gtk_panels is
    // called. Unlike gtk_init, gtk_init_check answers FALSE without a display instead of ending
    // the process.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    // Declared before `panels` and so destroyed after it, as make_gtk_panels needs the app to
    // outlive the panels.
    shell::ShellDouble app;
    std::unique_ptr<Panels> panels = make_gtk_panels(app);
};

TEST_F(PanelsGtkTest, ImagePanelShowsTicksAndGoes) {
    Image image{2, 1, std::vector<std::uint8_t>{0, 0, 0xff, 0xff, 0xff, 0, 0, 0xff}};
    auto made = panels->make_image_panel("picture", Frame{40, 50, 200, 100}, image, PanelStyle{});
    ASSERT_TRUE(made) << made.error();
    std::shared_ptr<Panel> panel = *made;
    EXPECT_EQ(panels->panel("picture"), panel);
    ASSERT_TRUE(panel->order_front());
    EXPECT_TRUE(panel->is_visible().value());
    ASSERT_TRUE(panel->set_opacity(0.5));

    int ticks = 0;
    // Returning true asks for another tick. The bound of 1000 is far above the 3 awaited, so it is
    // stop() that ends the ticks.
    platform::Cancel stop = panel->each_frame([&](std::chrono::nanoseconds) { return ++ticks < 1000; });
    ASSERT_TRUE(spin_until([&] { return ticks >= 3; })) << "the frame clock ticks while the panel is shown";
    stop();
    const int stopped_at = ticks;
    bool later = false;
    // Keeps the main loop running for 50 ms, time in which a tick that was still registered would
    // show.
    panels->after(50ms, [&] { later = true; });
    ASSERT_TRUE(spin_until([&] { return later; }));
    EXPECT_EQ(ticks, stopped_at) << "no tick after the Cancel";

    ASSERT_TRUE(panel->set_frame(Frame{300, 200, 120, 60}));
    EXPECT_EQ(panel->frame().value(), (Frame{300, 200, 120, 60}));
    ASSERT_TRUE(panel->destroy());
    EXPECT_EQ(panels->panel("picture"), nullptr);
    EXPECT_EQ(panel->order_front().error(), "the window is gone");
    EXPECT_FALSE(panels->make_image_panel("empty", Frame{0, 0, 10, 10}, Image{}, PanelStyle{}));
}

TEST_F(PanelsGtkTest, CancelledTimersDoNotRun) {
    bool ran = false;
    bool after = false;
    platform::Cancel cancel = panels->after(10ms, [&] { ran = true; });
    cancel();
    // Due after the cancelled timer, so once it has run the 10 ms are surely over. Its own Cancel
    // is dropped, which leaves the timer running.
    panels->after(40ms, [&] { after = true; });
    ASSERT_TRUE(spin_until([&] { return after; }));
    EXPECT_FALSE(ran);
}

TEST_F(PanelsGtkTest, ReduceMotionFollowsTheDesktopSetting) {
    // The setting belongs to the whole process; ending on TRUE leaves animations on for the tests
    // that follow.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    EXPECT_TRUE(panels->reduce_motion());
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
    EXPECT_FALSE(panels->reduce_motion());
}

TEST_F(PanelsGtkTest, PointerEventsComeFromTheWholeScreen) {
    std::vector<PointerEvent> seen;
    platform::Cancel stop = panels->watch_pointer([&](const PointerEvent& event) { seen.push_back(event); });
    xdotool("mousemove 300 400");
    ASSERT_TRUE(spin_until([&] { return !seen.empty() && seen.back().at == DesktopPoint{300, 400}; }));
    EXPECT_EQ(panels->pointer().value(), (DesktopPoint{300, 400}));
    seen.clear();
    xdotool("click 4");
    xdotool("click 3");
    ASSERT_TRUE(spin_until([&] { return seen.size() >= 4; }));
    // Each click gives a press and a release, and the exact comparison also fails on a stray move
    // between them.
    EXPECT_EQ(seen, (std::vector<PointerEvent>{{PointerEvent::Kind::press, 4, {300, 400}},
                                               {PointerEvent::Kind::release, 4, {300, 400}},
                                               {PointerEvent::Kind::press, 3, {300, 400}},
                                               {PointerEvent::Kind::release, 3, {300, 400}}}));
    stop();
    seen.clear();
    xdotool("mousemove 10 10");
    // Silence can't be awaited as a condition, so the loop runs for a fixed 300 ms in which a late
    // event could still arrive.
    bool waited = false;
    panels->after(300ms, [&] { waited = true; });
    ASSERT_TRUE(spin_until([&] { return waited; }));
    EXPECT_TRUE(seen.empty()) << "no events after the Cancel";
}

}  // namespace
}  // namespace tarvik::platform

#include "desktop/flight/fly_to_notch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "desktop/flight/flight_path.hpp"
#include "desktop/mascot/mascot.hpp"
#include "platform/panels/panels_double.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::flight {
namespace {

using namespace std::chrono_literals;
using platform::Frame;

constexpr Frame kScreen{0, 0, 1920, 1080};

class FlyToNotchTest : public testing::Test {
  public:
    FlyToNotchTest() {
        shell::WindowOptions options;
        options.label = "main";
        options.inner_size = {1200, 800};
        options.position = shell::Point{100, 150};
        main = *shell.create_window(options);
        main_window()->frame = {0, 0};
        panels.screen_list = {platform::plain_screen(kScreen, 32)};
        services.island = [this]() -> Result<mascot::IslandLayout> {
            if (no_island) {
                return fail("no screen");
            }
            return mascot::island_layout(mascot::geometry_of_screen(panels.screen_list.front()),
                                         mascot::Look::notch, {});
        };
    }

    std::shared_ptr<shell::WindowDouble> main_window() { return shell.window_double("main"); }

    // The command on a worker thread while this thread runs the main thread's work and the panels' timers
    // that are due (the snapshot's answer among them), until it answers.
    Result<void> fly() {
        auto answer = std::async(std::launch::async, [this] { return main_fly_to_notch(services); });
        while (answer.wait_for(1ms) != std::future_status::ready) {
            shell.run_pending();
            if (answer_snapshots) {
                panels.advance(0ns);
            }
        }
        return answer.get();
    }

    long hides() { return std::ranges::count(main_window()->calls, "hide"); }

    std::shared_ptr<platform::PanelDouble> picture(int flight) {
        return panels.fake_panel("flight-" + std::to_string(flight));
    }

    shell::ShellDouble shell;
    platform::PanelsDouble panels;
    std::shared_ptr<shell::Window> main;
    bool no_island = false;
    bool answer_snapshots = true;
    FlightServices services{&shell, &panels, nullptr};
};

TEST_F(FlyToNotchTest, ThePictureTakesThePagesPlaceThenShrinksOntoTheIslandAndGoes) {
    ASSERT_TRUE(fly());
    EXPECT_FALSE(main_window()->visible) << "hidden from the start";
    EXPECT_EQ(hides(), 1);
    EXPECT_EQ(panels.snapshots_taken, std::vector<std::string>{"main"});
    // Flights are numbered through the process; this test's is the newest.
    std::shared_ptr<platform::PanelDouble> image;
    for (int flight = 1; flight < 100 && !image; ++flight) {
        if (auto found = picture(flight); found && !found->destroyed) {
            image = found;
        }
    }
    ASSERT_TRUE(image);
    auto cover = panels.fake_panel(image->label() + "-cover");
    ASSERT_TRUE(cover);
    const Frame source{100, 150, 1200, 800};
    EXPECT_EQ(image->current, source);
    EXPECT_TRUE(image->visible);
    EXPECT_FALSE(image->style.takes_focus);
    EXPECT_EQ(image->input_region, std::vector<Frame>{}) << "clicks pass through";
    EXPECT_EQ(cover->opacity, 0);

    const Frame target{960 - 200, 0, 400, 88 + 32};
    double last_width = source.width;
    for (int frame = 0; frame < 70; ++frame) {
        panels.advance(platform::kDoubleFrameInterval);
        if (image->destroyed) {
            break;
        }
        EXPECT_LE(image->current.width, last_width);
        last_width = image->current.width;
        EXPECT_EQ(cover->current, image->current);
    }
    EXPECT_NEAR(last_width, target.width, 1);
    EXPECT_TRUE(image->destroyed && cover->destroyed);
    EXPECT_LE(panels.now(), kFlightEnd + 2 * platform::kDoubleFrameInterval);
    EXPECT_EQ(hides(), 1);
}

TEST_F(FlyToNotchTest, AWindowThatCannotFlyIsHiddenWithoutAPicture) {
    struct Case {
        const char* name;
        std::function<void(FlyToNotchTest&)> set_up;
    };
    for (const Case& c : std::vector<Case>{
             {"reduce motion", [](FlyToNotchTest& t) { t.panels.reduced_motion = true; }},
             {"already hidden", [](FlyToNotchTest& t) { t.main_window()->visible = false; }},
             {"minimised", [](FlyToNotchTest& t) { t.main_window()->minimized = true; }},
             {"full screen", [](FlyToNotchTest& t) { t.main_window()->fullscreen = true; }},
             {"no screen for the island", [](FlyToNotchTest& t) { t.no_island = true; }},
             {"no snapshot", [](FlyToNotchTest& t) { t.panels.snapshot_answer = fail("no picture"); }},
         }) {
        FlyToNotchTest& t = *this;
        t.main_window()->visible = true;
        t.main_window()->minimized = t.main_window()->fullscreen = t.no_island = t.panels.reduced_motion =
            false;
        t.panels.snapshot_answer = platform::Image{2, 2, std::vector<std::uint8_t>(16, 0xff)};
        const auto hides_before = hides();
        c.set_up(t);
        EXPECT_EQ(fly(), Result<void>()) << c.name;
        EXPECT_FALSE(main_window()->visible) << c.name;
        EXPECT_EQ(hides() - hides_before, 1) << c.name << ": hidden once";
        panels.advance(1s);
    }
    for (int flight = 1; flight < 100; ++flight) {
        EXPECT_FALSE(picture(flight)) << "flight " << flight;
    }
}

TEST_F(FlyToNotchTest, ASnapshotLaterThanTheWaitLeavesTheHideToTheCommand) {
    answer_snapshots = false;
    ASSERT_TRUE(fly());  // answers once the 0.5 s wait ran out
    EXPECT_FALSE(main_window()->visible);
    EXPECT_EQ(hides(), 1);
    panels.advance(1s);  // the snapshot arrives now and finds the hide claimed
    EXPECT_EQ(hides(), 1);
    for (int flight = 1; flight < 100; ++flight) {
        EXPECT_FALSE(picture(flight)) << "flight " << flight;
    }
}

TEST_F(FlyToNotchTest, WithoutAMainWindowTheCommandFails) {
    ASSERT_TRUE(main->destroy());
    EXPECT_EQ(fly(), fail("no main window"));
}

TEST(FlightAim, ThePillWhereItWasDraggedOnTheNotchScreenWhateverTheAnchor) {
    shell::ShellDouble app;
    shell::WindowOptions main;
    main.label = "main";
    ASSERT_TRUE(app.create_window(main));
    platform::PanelsDouble panels;
    const platform::Screen notched = platform::notch_screen({1920, 0, 1512, 982}, 38, 190);
    panels.screen_list = {platform::plain_screen(kScreen, 25), notched};
    mascot::Mascot island(app, panels);
    ASSERT_TRUE(island.set_up("Tarvik"));
    ASSERT_TRUE(island.show(mascot::Anchor::top, mascot::Spot{mascot::Look::pill, 1.0, 0.0}));

    auto layout = island.notch_layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(*layout,
              mascot::island_layout(mascot::geometry_of_screen(notched), mascot::Look::pill, {1.0, 0.0}));
    const Frame target = flight_target(*layout);
    EXPECT_EQ(target.width, 400);
    EXPECT_EQ(target.height, 118);
    EXPECT_EQ(target.x + target.width, 1920 + 1512 - 12 - 6)
        << "under the pill at the notch screen's right end";

    panels.screen_list.clear();
    EXPECT_EQ(island.notch_layout(), fail("no screen"));
}

TEST(RoundCorners, ClearsThePixelsOutsideTheCornerArcs) {
    platform::Image image{20, 10, std::vector<std::uint8_t>(20 * 10 * 4, 0xff)};
    round_corners(image, 4);
    auto alpha = [&](int x, int y) { return image.pixels[(static_cast<std::size_t>(y) * 20 + x) * 4 + 3]; };
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{19, 0}, std::pair{0, 9}, std::pair{19, 9}, std::pair{1, 0}}) {
        EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    }
    for (auto [x, y] :
         {std::pair{4, 0}, std::pair{0, 4}, std::pair{2, 2}, std::pair{10, 5}, std::pair{17, 7}}) {
        EXPECT_EQ(alpha(x, y), 0xff) << x << "," << y;
    }
    platform::Image short_pixels{20, 10, std::vector<std::uint8_t>(8, 0xff)};
    round_corners(short_pixels, 4);  // a buffer that does not match its size is left alone
    EXPECT_EQ(short_pixels.pixels, std::vector<std::uint8_t>(8, 0xff));
}

}  // namespace
}  // namespace tarvik::flight

#include "desktop/freeze/freeze_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "platform/base/json/reader.hpp"
#include "platform/log/log_double.hpp"
#include "platform/panels/panels_double.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::freeze {
namespace {

using namespace std::chrono_literals;
using platform::DesktopPoint;
using platform::Frame;

constexpr Frame kLeft{0, 0, 1920, 1080};
constexpr Frame kRight{1920, 0, 1280, 1024};

class FreezeOverlayTest : public testing::Test {
  protected:
    FreezeOverlayTest() {
        panels.screen_list = {platform::plain_screen(kLeft, 32), platform::plain_screen(kRight, 0)};
        panels.pointer_at = {2000, 500};
    }

    // `freeze_show` on a worker thread while this thread serves the main-thread step it waits for; the step
    // that shows a new panel, posted after it, stays queued for the test to run.
    Result<void> show(std::string_view view_text) {
        auto view = json::read(view_text);
        EXPECT_TRUE(view.has_value());
        const auto serial = overlay->current_serial();
        const auto events = shell.events().size();
        auto answer = std::async(std::launch::async, [&] { return overlay->show(*view); });
        while (answer.wait_for(1ms) != std::future_status::ready && overlay->current_serial() == serial &&
               shell.events().size() == events) {
            shell.run_one_pending();
        }
        return answer.get();
    }

    // Starts `freeze_show` on a worker thread and returns once it has recorded the request, before its
    // main-thread step runs; `finish` then serves that step.
    std::future<Result<void>> start_show() {
        auto answer = std::async(std::launch::async, [this] { return overlay->show(json::Value(nullptr)); });
        while (!overlay->showing()) {
            std::this_thread::yield();
        }
        return answer;
    }
    Result<void> finish(std::future<Result<void>>& answer) {
        while (answer.wait_for(1ms) != std::future_status::ready) {
            shell.run_pending();
        }
        return answer.get();
    }

    // Shows and lets the panel appear.
    void show_now(std::string_view view_text) {
        ASSERT_TRUE(show(view_text));
        shell.run_pending();
    }

    std::shared_ptr<shell::WindowDouble> window() { return shell.window_double(kFreezeLabel); }
    std::shared_ptr<platform::PanelDouble> panel() { return panels.fake_panel(kFreezeLabel); }

    std::vector<shell::EmittedEvent> view_events() {
        std::vector<shell::EmittedEvent> found;
        std::ranges::copy_if(shell.events(), std::back_inserter(found),
                             [](const shell::EmittedEvent& event) { return event.name == "freeze://view"; });
        return found;
    }

    shell::ShellDouble shell;
    platform::PanelsDouble panels;
    std::shared_ptr<FreezeOverlay> overlay = FreezeOverlay::make(shell, panels, "Tarvik");
};

TEST_F(FreezeOverlayTest, ShowBuildsAHiddenWindowWithTheViewThenCoversTheScreenUnderThePointer) {
    ASSERT_TRUE(show(R"({"name":"Ada","asked":"Why?"})"));
    auto made = window();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->visible);
    EXPECT_EQ(made->options.page, "freeze.html");
    EXPECT_EQ(made->options.title, "Tarvik");
    EXPECT_TRUE(made->options.transparent);
    EXPECT_FALSE(made->options.decorations);
    EXPECT_EQ(made->options.shares_process_with, "") << "a process that ends with the overlay";
    EXPECT_EQ(made->options.init_scripts,
              std::vector<std::string>{R"(window.__TV_FREEZE__ = {"asked":"Why?","name":"Ada"};)"});
    EXPECT_FALSE(panel()) << "the panel comes in the main-thread step";

    shell.run_pending();
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->visible);
    EXPECT_TRUE(panel()->style.takes_focus);
    EXPECT_EQ(panel()->current, kRight);
    EXPECT_TRUE(made->focused);
    EXPECT_TRUE(view_events().empty()) << "a new window reads its global";

    // The fade-in: from clear to opaque over 0.45 s, rising on the way.
    EXPECT_EQ(panel()->opacity, 0);
    panels.advance(200ms);
    const double halfway = panel()->opacity;
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.95);
    panels.advance(250ms);
    EXPECT_EQ(panel()->opacity, 1);
}

TEST_F(FreezeOverlayTest, TheMascotStaysAboveANewOverlay) {
    shell::WindowOptions mascot_options;
    mascot_options.label = "mascot";
    shell::WindowDouble mascot_window(mascot_options);
    auto mascot = panels.make_panel(mascot_window, {});
    ASSERT_TRUE(mascot);
    ASSERT_TRUE((*mascot)->order_front());
    show_now("null");
    const auto& calls = panels.fake_panel("mascot")->calls;
    EXPECT_EQ(std::ranges::count(calls, "order_front"), 2);
}

TEST_F(FreezeOverlayTest, HideFadesOutThenDestroysTheWindow) {
    show_now(R"({"name":"Ada"})");
    panels.advance(500ms);
    ASSERT_TRUE(overlay->hide());
    EXPECT_FALSE(overlay->showing());
    EXPECT_EQ(panel()->input_region, std::vector<Frame>{}) << "clicks pass through while it fades";
    auto faded = panel();
    panels.advance(120ms);
    EXPECT_GT(faded->opacity, 0);
    EXPECT_LT(faded->opacity, 1);
    EXPECT_TRUE(window());
    panels.advance(140ms);
    EXPECT_TRUE(faded->destroyed);
    EXPECT_FALSE(window());
    EXPECT_EQ(overlay->current_serial(), std::nullopt);
}

TEST_F(FreezeOverlayTest, AShowDuringTheFadeOutKeepsTheOverlay) {
    show_now(R"({"name":"Ada"})");
    panels.advance(500ms);
    ASSERT_TRUE(overlay->hide());
    panels.advance(100ms);
    ASSERT_TRUE(show(R"({"name":"Bo","b":1})"));
    shell.run_pending();
    panels.advance(1s);
    ASSERT_TRUE(window());
    EXPECT_FALSE(panel()->destroyed);
    EXPECT_EQ(panel()->opacity, 1);
    EXPECT_EQ(panel()->input_region, std::nullopt) << "it catches the mouse again";
    ASSERT_EQ(view_events().size(), 1u);
    EXPECT_EQ(view_events()[0].target, kFreezeLabel);
    EXPECT_EQ(view_events()[0].payload_json, R"({"b":1,"name":"Bo"})");
}

TEST_F(FreezeOverlayTest, ShowHideShowBeforeTheFirstPanelKeepsTheNewerOverlay) {
    // The first window is destroyed by the hide before its panel step runs; that step, still queued when the
    // second window exists, must neither show nor destroy the second.
    ASSERT_TRUE(show(R"({"name":"first"})"));
    auto first = window();
    ASSERT_TRUE(overlay->hide());
    EXPECT_TRUE(first->destroyed);
    ASSERT_TRUE(show(R"({"name":"second"})"));
    auto second = window();
    ASSERT_NE(first, second);
    shell.run_pending();  // the first window's step, then the second's
    panels.advance(1s);
    EXPECT_FALSE(second->destroyed);
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->visible);
    EXPECT_EQ(panel()->opacity, 1);
    EXPECT_EQ(std::ranges::count(first->calls, "destroy"), 1) << "the freed window is not touched again";
    EXPECT_EQ(std::ranges::count(panel()->calls, "order_front"), 1);
}

TEST_F(FreezeOverlayTest, AFadeOutLeftFromAnEarlierWindowNeverClosesANewerOne) {
    show_now(R"({"name":"first"})");
    ASSERT_TRUE(overlay->hide());  // fade-out of the first, ending in 0.25 s
    panels.advance(300ms);
    show_now(R"({"name":"second"})");
    ASSERT_TRUE(overlay->hide());
    ASSERT_TRUE(show(R"({"name":"second again"})"));
    shell.run_pending();
    panels.advance(2s);
    ASSERT_TRUE(window());
    EXPECT_FALSE(panel()->destroyed);
    EXPECT_EQ(panel()->opacity, 1);
}

TEST_F(FreezeOverlayTest, AHideThatComesWhileAShowWaitsForTheMainThreadHasTheLastWord) {
    show_now(R"({"name":"Ada"})");
    panels.advance(500ms);
    ASSERT_TRUE(overlay->hide());
    panels.advance(100ms);
    auto answer = start_show();
    ASSERT_TRUE(overlay->hide());
    ASSERT_TRUE(finish(answer));
    panels.advance(1s);
    EXPECT_FALSE(window());
}

TEST_F(FreezeOverlayTest, AHideBeforeThePanelExistsShowsNothing) {
    // After the window was built: the hide destroys it at once and the panel step finds the flag down.
    ASSERT_TRUE(show("null"));
    auto built = window();
    ASSERT_TRUE(overlay->hide());
    EXPECT_TRUE(built->destroyed);
    shell.run_pending();
    EXPECT_FALSE(panel());
    EXPECT_FALSE(built->visible);

    // While the window is still being built: the hide finds nothing, and the window that the build then
    // delivers is destroyed without being shown.
    auto answer = start_show();
    ASSERT_TRUE(overlay->hide());
    ASSERT_TRUE(finish(answer));
    shell.run_pending();
    EXPECT_FALSE(window());
    EXPECT_FALSE(panel());
}

TEST_F(FreezeOverlayTest, ASecondShowBeforeThePanelSendsTheViewAndTheFirstStepShowsIt) {
    ASSERT_TRUE(show(R"({"name":"first"})"));
    ASSERT_TRUE(show(R"({"name":"second"})"));
    EXPECT_EQ(view_events().size(), 1u);
    shell.run_pending();
    panels.advance(1s);
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->opacity, 1);
    EXPECT_EQ(std::ranges::count(panel()->calls, "order_front"), 1);
}

// A panel operation that fails leaves one warning with what failed and why, and the overlay goes on.
TEST_F(FreezeOverlayTest, AFailingPanelOperationLeavesOneWarning) {
    show_now(R"({"name":"Ada"})");
    panels.advance(500ms);
    const platform::ScopedLogDouble log(platform::LogLevel::warning);
    panel()->fail("set_input_region", "the X server refused");
    ASSERT_TRUE(overlay->hide());
    auto faded = panel();
    panels.advance(500ms);
    EXPECT_TRUE(faded->destroyed);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning freeze: could not let clicks through the fading "
                                                    "freeze overlay: the X server refused"});
}

TEST_F(FreezeOverlayTest, FailuresWhileMakingThePanelCloseTheWindow) {
    const platform::ScopedLogDouble log(platform::LogLevel::warning);
    panels.make_panel_failure = "no panel today";
    show_now("null");
    EXPECT_FALSE(window());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"warning freeze: could not show the freeze overlay: no panel today"});

    panels.make_panel_failure.reset();
    panels.screen_list.clear();
    show_now("null");
    EXPECT_FALSE(window());
    EXPECT_TRUE(overlay->showing()) << "the flag keeps the last request";
}

TEST_F(FreezeOverlayTest, HideWithoutAnOverlayAndFailingDestroys) {
    EXPECT_TRUE(overlay->hide());
    ASSERT_TRUE(show("null"));
    window()->fail("destroy", "the desktop refused");
    EXPECT_EQ(overlay->hide(), fail("the desktop refused"));
}

TEST(OverlayScreen, TakesTheFirstScreenHoldingThePointerEdgesIncluded) {
    const std::vector<platform::Screen> screens{platform::plain_screen(kLeft, 0),
                                                platform::plain_screen(kRight, 0)};
    struct Case {
        DesktopPoint pointer;
        Frame chosen;
    };
    const Case cases[] = {
        {{10, 10}, kLeft},    {{2500, 900}, kRight},
        {{1920, 500}, kLeft},  // the shared edge: the first screen in order
        {{0, 1080}, kLeft},    // the bottom edge counts as inside
        {{-50, -50}, kLeft},   // on no screen: the first
    };
    for (const Case& c : cases) {
        const platform::Screen* screen = overlay_screen(screens, c.pointer);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->frame, c.chosen) << c.pointer.x << "," << c.pointer.y;
    }
    EXPECT_EQ(overlay_screen({}, {0, 0}), nullptr);
}

}  // namespace
}  // namespace tarvik::freeze

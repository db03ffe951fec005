#include "desktop/mascot/mascot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/base/json/reader.hpp"
#include "platform/panels/panels_double.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::mascot {
namespace {

using platform::Frame;
using std::chrono::milliseconds;

PageSize big(const char* text) {
    return read_page_size(json::read(text).value()).value();
}

class MascotTest : public ::testing::Test {
  protected:
    MascotTest() {
        shell::WindowOptions main;
        main.label = "main";
        app.create_window(main).value();
        EXPECT_TRUE(mascot.set_up("Tarvik"));
        panel = panels.fake_panel(kMascotLabel);
        window = app.window_double(kMascotLabel);
    }

    // The events the mascot page received with that name, payloads in order.
    std::vector<std::string> payloads(const std::string& name) {
        std::vector<std::string> found;
        for (const shell::EmittedEvent& event : app.events()) {
            if (event.name == name) {
                EXPECT_EQ(event.target, kMascotLabel);
                found.push_back(event.payload_json);
            }
        }
        return found;
    }

    // The hit rectangle's height while the island hangs from the top: the island plus the open panel.
    double hit_height() { return mascot.hit().value().height; }

    shell::ShellDouble app;
    platform::PanelsDouble panels;
    Mascot mascot{app, panels};
    std::shared_ptr<platform::PanelDouble> panel;
    std::shared_ptr<shell::WindowDouble> window;
};

TEST_F(MascotTest, SetUpMakesAHiddenFloatingPanelThatSharesTheMainWebProcess) {
    ASSERT_TRUE(panel && window);
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(window->visible);
    const shell::WindowOptions& options = window->options;
    EXPECT_EQ(options.page, "mascot.html");
    EXPECT_EQ(options.shares_process_with, "main");
    EXPECT_TRUE(options.transparent && options.always_on_top && options.skip_taskbar &&
                options.visible_on_all_workspaces);
    EXPECT_FALSE(options.decorations || options.focusable || options.resizable);
    EXPECT_TRUE(panel->style.keep_above && panel->style.on_every_desktop && !panel->style.takes_focus);
    EXPECT_EQ(mascot.placement().value(), "null");
}

TEST_F(MascotTest, ShowAtANotchPlacesPublishesAndOrdersTheIslandFront) {
    panels.screen_list = {platform::plain_screen({0, 0, 1920, 1080}, 25),
                          platform::notch_screen({1920, 0, 1512, 982}, 38, 190)};
    ASSERT_TRUE(mascot.show(Anchor::notch, std::nullopt));
    EXPECT_TRUE(panel->visible);
    EXPECT_EQ(panel->current, (Frame{1920 + 756 - 368, 0, 736, 38 + 452}));
    const std::string published =
        R"({"anchor":"notch","look":"notch","notch":{"width":190,"height":38},"pill":{"x":368,"y":0}})";
    EXPECT_EQ(payloads("mascot://placement"), std::vector<std::string>{published});
    EXPECT_EQ(mascot.placement().value(), published);
    // Not hovered: pointer events pass through the whole panel.
    EXPECT_EQ(panel->input_region, std::vector<Frame>{});
    EXPECT_EQ(mascot.slide(10, 10).value(), "null");  // the notch look does not slide
}

TEST_F(MascotTest, RepeatedPlacementOnlyMovesThePanel) {
    ASSERT_TRUE(mascot.show(Anchor::notch, Spot{Look::pill, 0.0, std::nullopt}));
    ASSERT_TRUE(mascot.show(Anchor::notch, Spot{Look::pill, 1.0, std::nullopt}));
    ASSERT_TRUE(mascot.show(Anchor::notch, Spot{Look::pill, 1.0, std::nullopt}));
    std::vector<std::string> frame_calls;
    std::ranges::copy_if(panel->calls, std::back_inserter(frame_calls),
                         [](const std::string& call) { return call == "set_frame" || call == "move_to"; });
    EXPECT_EQ(frame_calls, (std::vector<std::string>{"set_frame", "move_to"}));
    // At 1 the pill's centre is 54 from the right edge.
    EXPECT_EQ(panel->current, (Frame{1920 - 736, 32, 736, 488}));
    EXPECT_EQ(payloads("mascot://placement").back(),
              R"({"anchor":"notch","look":"pill","notch":{"width":0,"height":30},"pill":{"x":682,"y":0}})");
}

TEST_F(MascotTest, HideTucksThePanelAwayOnlyWhenNoShowOrHideFollowsWithinTheDelay) {
    ASSERT_TRUE(mascot.show(Anchor::notch, std::nullopt));
    ASSERT_TRUE(mascot.hide());
    EXPECT_EQ(mascot.placement().value(), "null");
    EXPECT_EQ(payloads("mascot://leave"), std::vector<std::string>{"null"});
    EXPECT_EQ(payloads("mascot://hover"), std::vector<std::string>{"false"});
    EXPECT_FALSE(mascot.monitoring());
    panels.advance(milliseconds(200));
    ASSERT_TRUE(mascot.show(Anchor::notch, std::nullopt));
    panels.advance(milliseconds(400));
    EXPECT_TRUE(panel->visible) << "a show within the tuck delay keeps the panel";

    ASSERT_TRUE(mascot.hide());
    panels.advance(milliseconds(100));
    ASSERT_TRUE(mascot.hide());
    panels.advance(milliseconds(300));
    EXPECT_TRUE(panel->visible) << "the first hide's tuck found a later hide";
    panels.advance(milliseconds(60));
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(std::ranges::count(panel->calls, std::string("order_out")), 1);
}

TEST_F(MascotTest, DragMovesThePillWithinTheScreenAndEndsWithItsFractions) {
    EXPECT_EQ(mascot.slide_end().error(), "the island was never up");
    EXPECT_EQ(mascot.slide(5, 5).value(), "null");
    ASSERT_TRUE(mascot.show(Anchor::notch, Spot{Look::pill, std::nullopt, std::nullopt}));
    // Relative to the drag's start each time: the page sends the whole offset so far.
    EXPECT_EQ(mascot.slide(100, 0).value(), R"({"x":368,"y":0})");
    EXPECT_EQ(panel->current.x, 960 + 100 - 368);
    EXPECT_EQ(mascot.slide(1e9, 0).value(), R"({"x":682,"y":0})");
    EXPECT_EQ(mascot.slide(std::nan(""), 0).value(), "null");
    EXPECT_EQ(mascot.placement().value(),
              R"({"anchor":"notch","look":"pill","notch":{"width":0,"height":30},"pill":{"x":682,"y":0}})");
    EXPECT_EQ(mascot.slide_end().value(), R"({"at":1,"down":0})");
    // A new drag starts where the last one ended.
    EXPECT_EQ(mascot.slide(-10, 0).value(), R"({"x":672,"y":0})");
}

TEST_F(MascotTest, HoverFollowsThePointerAndADragHoldsIt) {
    ASSERT_TRUE(mascot.show(Anchor::notch, Spot{Look::pill, std::nullopt, std::nullopt}));
    // The pill hangs 6 below the top bar (32), 30 high, centred at 960.
    panels.move_pointer({960, 50});
    panels.move_pointer({961, 51});
    EXPECT_EQ(payloads("mascot://hover"), std::vector<std::string>{"true"});
    const Frame island_in_window = panel->input_region.value().at(0);
    EXPECT_TRUE(panel->takes_pointer_at({960, 50}));
    EXPECT_FALSE(panel->takes_pointer_at({960, 200})) << island_in_window.height;

    ASSERT_TRUE(mascot.slide(0, 1).has_value());
    panels.move_pointer({100, 700});
    EXPECT_EQ(payloads("mascot://hover").size(), 1U) << "dragging keeps the hover";
    panels.release(1);
    EXPECT_EQ(payloads("mascot://hover").size(), 1U) << "the drag end re-evaluates, not the release";
    ASSERT_TRUE(mascot.slide_end());
    EXPECT_EQ(payloads("mascot://hover"), (std::vector<std::string>{"true", "false"}));
    EXPECT_FALSE(panel->takes_pointer_at({960, 51}));
}

TEST_F(MascotTest, PressesOutsideAnOpenPanelAskThePageToFoldIt) {
    ASSERT_TRUE(mascot.show(Anchor::notch, std::nullopt));
    panels.move_pointer({100, 700});
    panels.press(1);
    EXPECT_TRUE(payloads("mascot://outside").empty()) << "no panel open";
    ASSERT_TRUE(mascot.panel_open(big("null")));
    for (int button : {1, 3, 4, 5, 2, 1}) {
        panels.press(button);
        panels.release(button);
    }
    EXPECT_EQ(payloads("mascot://outside").size(), 3U) << "left, right and left again; wheel and middle not";
    panels.move_pointer({960, 100});  // inside the open panel
    panels.press(1);
    EXPECT_EQ(payloads("mascot://outside").size(), 3U);
    ASSERT_TRUE(mascot.hide());
    panels.move_pointer({100, 700});
    panels.press(1);
    EXPECT_EQ(payloads("mascot://outside").size(), 3U) << "hidden: no monitors";
    EXPECT_EQ(panels.watchers(), 0U);
}

TEST_F(MascotTest, PanelAtTheNotchAnchorAppliesAtOnce) {
    ASSERT_TRUE(mascot.show(Anchor::notch, std::nullopt));
    const double island = hit_height();
    EXPECT_TRUE(mascot.panel_fit(200, big("null")));
    EXPECT_EQ(hit_height(), island) << "a fit without an open panel does nothing";
    const std::uint64_t folds = mascot.folds();
    ASSERT_TRUE(mascot.panel_fit(200, big("null")));
    EXPECT_EQ(mascot.folds(), folds);

    ASSERT_TRUE(mascot.panel_open(big("true")));
    EXPECT_EQ(hit_height(), 32 + 440);
    ASSERT_TRUE(mascot.panel_fit(500, big("false")));
    EXPECT_EQ(hit_height(), 32 + 320);
    ASSERT_TRUE(mascot.panel_fit(0, big("null")));
    EXPECT_EQ(hit_height(), 32 + 320);
    ASSERT_TRUE(mascot.panel_fit(150, big("null")));
    EXPECT_EQ(hit_height(), 32 + 150);
    ASSERT_TRUE(mascot.panel_close());
    EXPECT_EQ(hit_height(), island);
    EXPECT_EQ(panels.pending_timers(), 0U);
}

TEST_F(MascotTest, ShrinkingFitsAtTheTopAnchorSettleAfterAQuietTime) {
    ASSERT_TRUE(mascot.show(Anchor::top, std::nullopt));
    ASSERT_TRUE(mascot.panel_open(big("null")));
    ASSERT_TRUE(mascot.panel_fit(300, big("null")));
    EXPECT_EQ(hit_height(), 30 + 300) << "the first fit applies at once";
    ASSERT_TRUE(mascot.panel_fit(200, big("null")));
    EXPECT_EQ(hit_height(), 330) << "a shrink keeps the peak";
    panels.advance(milliseconds(400));
    ASSERT_TRUE(mascot.panel_fit(250, big("null")));
    panels.advance(milliseconds(570));
    EXPECT_EQ(hit_height(), 330) << "the later fit cancelled the 200 and waits anew";
    panels.advance(milliseconds(20));
    EXPECT_EQ(hit_height(), 30 + 250);
    ASSERT_TRUE(mascot.panel_fit(310, big("null")));
    EXPECT_EQ(hit_height(), 30 + 310) << "a growing fit applies at once";
    EXPECT_EQ(mascot.panel_slots().peak, (PanelSlot{310, kSmall}));
}

TEST_F(MascotTest, ACloseAtTheTopAnchorCompletesOnlyIfNothingFollows) {
    ASSERT_TRUE(mascot.show(Anchor::top, std::nullopt));
    ASSERT_TRUE(mascot.panel_open(big("true")));
    ASSERT_TRUE(mascot.panel_close());
    EXPECT_EQ(hit_height(), 30 + 440) << "the panel stays while the close settles";
    EXPECT_FALSE(mascot.panel_slots().requested);
    panels.advance(milliseconds(200));
    ASSERT_TRUE(mascot.panel_open(big("null")));
    panels.advance(milliseconds(500));
    EXPECT_EQ(hit_height(), 30 + 440) << "open at the top keeps the larger applied panel";
    EXPECT_TRUE(mascot.panel_slots().requested);

    ASSERT_TRUE(mascot.panel_close());
    panels.advance(milliseconds(299));
    EXPECT_EQ(hit_height(), 30 + 440);
    panels.advance(milliseconds(1));
    EXPECT_FALSE(mascot.panel_slots().applied);
    EXPECT_EQ(hit_height(), 30 + 4) << "back to the island with its margin";
}

TEST_F(MascotTest, TheTopAnchorReadsTheMonitorOfTheMascotWindow) {
    window->monitor = {"right", {{1920, 0}, {1280, 1024}}, {{1920, 28}, {1280, 996}}, 1};
    ASSERT_TRUE(mascot.show(Anchor::top, Spot{Look::pill, 0.0, std::nullopt}));
    EXPECT_EQ(panel->current, (Frame{1920, 28, 736, 488}));
    window->fail("current_monitor", "no monitor");
    EXPECT_EQ(mascot.show(Anchor::top, std::nullopt).error(), "no monitor");
    EXPECT_EQ(mascot.placement().value(), "null");
}

}  // namespace
}  // namespace tarvik::mascot

#include "desktop/commands/main_layout.hpp"

#include <gtest/gtest.h>

#include "platform/shell/shell_double.hpp"

namespace tarvik::commands {
namespace {

using shell::Point;
using shell::Rect;
using shell::Size;

class MainLayoutTest : public ::testing::Test {
  protected:
    MainLayoutTest() {
        shell::WindowOptions options;
        options.label = "main";
        options.title = "Tarvik";
        options.inner_size = {1000, 700};
        options.position = Point{100, 80};
        (void)app_.create_window(options);
        main_ = app_.window_double("main");
        main_->frame = {2, 38};  // a window manager's title bar and borders
        main_->monitor.work_area = {{0, 25}, {1440, 875}};
    }

    Rect outer_frame() const {
        return {main_->at, {main_->options.inner_size.width + 2, main_->options.inner_size.height + 38}};
    }

    shell::ShellDouble app_;
    std::shared_ptr<shell::WindowDouble> main_;
    MainLayouts layouts_{app_};
};

TEST(LayoutFrame, OnAWorkArea) {
    struct Case {
        MainLayout layout;
        Rect work_area;
        Rect frame;
    };
    for (const Case& c : std::vector<Case>{
             {MainLayout::mini, {{0, 25}, {1440, 875}}, {{1064, 364}, {360, 520}}},
             {MainLayout::side, {{0, 25}, {1440, 875}}, {{1052, 25}, {388, 875}}},
             {MainLayout::mini, {{1920, 0}, {300, 500}}, {{1936, 16}, {268, 468}}},
             {MainLayout::side, {{1920, 0}, {300, 500}}, {{1920, 0}, {300, 500}}},
         }) {
        EXPECT_EQ(layout_frame(c.layout, c.work_area), c.frame)
            << static_cast<int>(c.layout) << " on " << c.work_area.size.width;
    }
}

TEST_F(MainLayoutTest, ARoundTripRestoresTheOuterFrameExactly) {
    const Rect before = outer_frame();
    ASSERT_TRUE(layouts_.apply(MainLayout::side).has_value());
    EXPECT_EQ(outer_frame(), (Rect{{1052, 25}, {388, 875}}));
    EXPECT_FALSE(main_->options.always_on_top);
    ASSERT_TRUE(layouts_.apply(MainLayout::mini).has_value());
    EXPECT_EQ(outer_frame(), (Rect{{1064, 364}, {360, 520}}));
    EXPECT_TRUE(main_->options.always_on_top);
    EXPECT_EQ(main_->options.min_inner_size, kMiniMinimum);
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    EXPECT_EQ(outer_frame(), before);
    EXPECT_FALSE(main_->options.always_on_top);
    EXPECT_EQ(main_->options.min_inner_size, kFullMinimum);
    // Once more: the frame does not creep.
    ASSERT_TRUE(layouts_.apply(MainLayout::mini).has_value());
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    EXPECT_EQ(outer_frame(), before);
}

TEST(FitInWorkArea, MovesAndIfNeedBeShrinksTheFrameIntoTheWorkArea) {
    const Rect area{{0, 25}, {1440, 875}};
    for (const auto& [frame, fitted] : std::vector<std::pair<Rect, Rect>>{
             {{{100, 80}, {1002, 738}}, {{100, 80}, {1002, 738}}},    // inside: untouched
             {{{1, 300}, {1102, 800}}, {{1, 100}, {1102, 800}}},      // its bottom was off the work area
             {{{-40, 0}, {1102, 745}}, {{0, 25}, {1102, 745}}},       // left of and above it
             {{{900, 500}, {1102, 745}}, {{338, 155}, {1102, 745}}},  // right of and below it
             {{{10, 10}, {2000, 1000}}, {{0, 25}, {1440, 875}}},      // larger than it
         }) {
        EXPECT_EQ(fit_in_work_area(frame, area), fitted) << frame.origin.x << "," << frame.origin.y;
    }
}

TEST_F(MainLayoutTest, AKeptFrameComesBackInsideTheWorkArea) {
    main_->at = {1, 300};
    main_->options.inner_size = {1100, 760};
    ASSERT_TRUE(layouts_.apply(MainLayout::side).has_value());
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    EXPECT_EQ(outer_frame(), (Rect{{1, 102}, {1102, 798}}));
}

TEST_F(MainLayoutTest, TheFrameComesBackAroundTheSameWindowAfterTheFullBleedLook) {
    const Rect before = outer_frame();
    ASSERT_TRUE(layouts_.apply(MainLayout::mini).has_value());
    main_->frame = {0, 0};  // a lecture's full-bleed look: no frame from the window manager
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    EXPECT_EQ(main_->at, before.origin);
    EXPECT_EQ(main_->options.inner_size, (Size{1000, 700}));
    main_->frame = {2, 38};  // the look off again
    EXPECT_EQ(outer_frame(), before);
}

TEST_F(MainLayoutTest, TheLayoutInForceLeavesTheWindowAlone) {
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    EXPECT_TRUE(main_->calls.empty());
    ASSERT_TRUE(layouts_.apply(MainLayout::side).has_value());
    main_->calls.clear();
    main_->options.inner_size = {500, 500};  // resized by hand
    ASSERT_TRUE(layouts_.apply(MainLayout::side).has_value());
    EXPECT_TRUE(main_->calls.empty());
    EXPECT_EQ(main_->options.inner_size, (Size{500, 500}));
}

TEST_F(MainLayoutTest, LeavingFullLeavesFullScreenAndMaximizedFirst) {
    main_->fullscreen = true;
    main_->maximized = true;
    ASSERT_TRUE(layouts_.apply(MainLayout::mini).has_value());
    EXPECT_EQ(main_->calls, (std::vector<std::string>{
                                "position", "outer_size", "inner_size", "current_monitor", "is_fullscreen",
                                "leave_fullscreen", "is_maximized", "unmaximize", "set_min_inner_size",
                                "set_outer_size", "set_position", "set_always_on_top"}));
    EXPECT_FALSE(main_->fullscreen || main_->maximized);

    // A state that cannot be asked counts as not in that state.
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    main_->fullscreen = true;
    main_->fail("is_fullscreen", "cannot ask");
    EXPECT_TRUE(layouts_.apply(MainLayout::side).has_value());
    EXPECT_TRUE(main_->fullscreen);
}

TEST_F(MainLayoutTest, AFailedStepKeepsTheLayoutAndItsEarlierSteps) {
    main_->fail("set_position", "the window manager said no");
    EXPECT_EQ(layouts_.apply(MainLayout::side).error(), "the window manager said no");
    EXPECT_EQ(main_->options.inner_size, (Size{386, 837}));  // the size step took effect
    main_->fail("set_position", "");
    // Still in full, so the frame is taken again, now from where the failed step left it.
    ASSERT_TRUE(layouts_.apply(MainLayout::side).has_value());
    EXPECT_EQ(outer_frame(), (Rect{{1052, 25}, {388, 875}}));

    // A return to full that fails has used up the saved frame: the next one centres 1100 x 720.
    main_->fail("set_inner_size", "gone");
    EXPECT_EQ(layouts_.apply(MainLayout::full).error(), "gone");
    main_->fail("set_inner_size", "");
    ASSERT_TRUE(layouts_.apply(MainLayout::full).has_value());
    EXPECT_EQ(outer_frame(), (Rect{{170, 102}, {1100, 720}}));
}

TEST_F(MainLayoutTest, NoWindowOrNoScreen) {
    main_->fail("current_monitor", "no screen");
    app_.screens.clear();
    EXPECT_EQ(layouts_.apply(MainLayout::mini).error(), "no screen");
    main_->fail("current_monitor", "");
    ASSERT_TRUE(layouts_.apply(MainLayout::mini).has_value());  // still leaving full: nothing was applied
    ASSERT_TRUE(main_->destroy().has_value());
    EXPECT_EQ(layouts_.apply(MainLayout::full).error(), "no main window");
    EXPECT_EQ(set_main_full_bleed(app_, true).error(), "no main window");
}

TEST_F(MainLayoutTest, FullBleedDropsTheFrameAndTheTitle) {
    ASSERT_TRUE(set_main_full_bleed(app_, true).has_value());
    EXPECT_FALSE(main_->options.decorations);
    EXPECT_EQ(main_->options.title, "");
    ASSERT_TRUE(set_main_full_bleed(app_, false).has_value());
    EXPECT_TRUE(main_->options.decorations);
    EXPECT_EQ(main_->options.title, "Tarvik");
    main_->fail("set_decorations", "refused");
    EXPECT_EQ(set_main_full_bleed(app_, true).error(), "refused");
}

}  // namespace
}  // namespace tarvik::commands

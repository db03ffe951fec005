#include "desktop/mascot/placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "desktop/mascot/hover.hpp"
#include "desktop/mascot/mascot_arguments.hpp"
#include "platform/base/json/reader.hpp"
#include "platform/panels/panels_double.hpp"

namespace tarvik::mascot {
namespace {

using platform::Frame;
using platform::notch_screen;
using platform::plain_screen;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Placement, NotchLookFramesTheWindowAroundTheIsland) {
    struct Case {
        const char* name;
        platform::Screen screen;
        double width, height;  // the island
        double window_height;  // the window is always 736 wide
        double window_left;
    };
    for (const Case& c : std::vector<Case>{
             {"190-wide notch", notch_screen({0, 0, 1512, 982}, 38, 190), 190, 38, 38 + 452, 756 - 368},
             {"no notch, top bar", plain_screen({0, 0, 1920, 1080}, 32), 0, 32, 32 + 452, 960 - 368},
             {"no notch, no bar", plain_screen({0, 0, 1920, 1080}, 0), 0, 30, 30 + 452, 960 - 368},
             {"second screen", plain_screen({1920, 0, 1280, 1024}, 0), 0, 30, 482, 1920 + 640 - 368},
         }) {
        const IslandLayout layout = island_layout(geometry_of_screen(c.screen), Look::notch, {0.0, 1.0});
        const UpRect window = window_frame(layout);
        EXPECT_EQ(window.width, 736) << c.name;
        EXPECT_EQ(window.height, c.window_height) << c.name;
        EXPECT_EQ(window.left, c.window_left) << c.name;
        EXPECT_EQ(window.bottom + window.height, -c.screen.frame.y) << c.name << ": hangs from the top";
        const PlacementView view = placement_view(layout, Anchor::notch, Look::notch);
        EXPECT_EQ(view, (PlacementView{c.width, c.height, 368, 0, Anchor::notch, Look::notch})) << c.name;
    }
}

TEST(Placement, PillSitsInsideTheVisibleFrame) {
    const ScreenGeometry screen = geometry_of_screen(plain_screen({0, 0, 1920, 1080}, 32));
    struct Case {
        const char* name;
        IslandSpot spot;
        double centre_x;
        double island_top;
    };
    for (const Case& c : std::vector<Case>{
             {"unplaced", {}, 960, -32},
             {"at 1, no down", {1.0, std::nullopt}, 1920 - 54, -32},
             {"at 0, down 1", {0.0, 1.0}, 54, -1080 + 48},
             {"fractions beyond the ends", {-3.0, 7.0}, 54, -1080 + 48},
             {"NaN fractions", {kNaN, kNaN}, 960, -32},
         }) {
        const IslandLayout layout = island_layout(screen, Look::pill, c.spot);
        EXPECT_EQ(layout.centre_x, c.centre_x) << c.name;
        EXPECT_EQ(layout.island_top, c.island_top) << c.name;
        const UpRect window = window_frame(layout);
        EXPECT_GE(window.left, 0) << c.name;
        EXPECT_LE(window.left + window.width, 1920) << c.name;
        EXPECT_LE(window.bottom + window.height, -32) << c.name;
        EXPECT_GE(window.bottom, -1080) << c.name;
        const UpRect panel = panel_frame(layout, kWide, 1000);
        EXPECT_GE(panel.left, window.left + 12) << c.name;
        EXPECT_LE(panel.left + panel.width, window.left + window.width - 12) << c.name;
    }
}

TEST(Placement, NarrowOrShortScreensCollapseTheRanges) {
    // 100 px of visible width: the centre range is its midpoint whatever the fraction.
    const ScreenGeometry narrow = geometry_of_screen(plain_screen({0, 0, 100, 1080}, 0));
    EXPECT_EQ(island_position(narrow, {0.0, std::nullopt}).x, 50);
    EXPECT_EQ(island_position(narrow, {1.0, std::nullopt}).x, 50);
    // 40 px of visible height: nothing to drop into.
    const ScreenGeometry short_screen = geometry_of_screen(plain_screen({0, 0, 1920, 72}, 32));
    EXPECT_EQ(drop_range(short_screen), 0);
    EXPECT_EQ(island_layout(short_screen, Look::pill, {0.5, 1.0}).island_top, -32);
    EXPECT_EQ(settle_spot(short_screen, {0.5, 1.0}).down, 0.5);
}

TEST(Placement, PillOnANotchScreenHangsBelowTheNotchBand) {
    const ScreenGeometry screen = geometry_of_screen(notch_screen({0, 0, 1512, 982}, 38, 190));
    ASSERT_TRUE(screen.has_notch);
    EXPECT_EQ(screen.notch_centre_x, 756);
    EXPECT_EQ(pill_top(screen), -38);
    EXPECT_EQ(island_position(screen, {}).x, 756);
}

TEST(Placement, SlideClampsToTheRangesAndAnswersTheWindowRelativePill) {
    const ScreenGeometry screen = geometry_of_screen(plain_screen({0, 0, 1920, 1080}, 32));
    const IslandPosition start = island_position(screen, {});
    struct Case {
        const char* name;
        double dx, dy;
        double at, down;
        double pill_x, pill_y;
    };
    const double reach = 1080 - 32 - 48;
    for (const Case& c : std::vector<Case>{
             {"no move", 0, 0, 0.5, 0, 368, 0},
             {"far right", 1e9, 0, 1, 0, (1920 - 54) - (1920 - 736), 0},
             {"far left and down", -1e9, 1e9, 0, 1, 54, 440},
             {"a little", 100, 50, (960 + 100 - 54) / (1920 - 108.0), 50 / reach, 368, 0},
         }) {
        const Slide slide = slide_pill(screen, start, c.dx, c.dy);
        EXPECT_DOUBLE_EQ(slide.at, c.at) << c.name;
        EXPECT_DOUBLE_EQ(slide.down, c.down) << c.name;
        EXPECT_DOUBLE_EQ(slide.pill_x, c.pill_x) << c.name;
        EXPECT_DOUBLE_EQ(slide.pill_y, c.pill_y) << c.name;
        // The window the slide answers for is the one its layout frames.
        const UpRect window = window_frame(slide.layout);
        EXPECT_DOUBLE_EQ(slide.layout.centre_x - window.left, slide.pill_x) << c.name;
        EXPECT_DOUBLE_EQ(window.bottom + window.height - slide.layout.island_top, slide.pill_y) << c.name;
    }
}

TEST(Placement, CacheHoldsWhileFrameAndNotchStayTheSame) {
    const ScreenGeometry cached = geometry_of_screen(notch_screen({0, 0, 1512, 982}, 38, 190));
    ScreenGeometry work_area_moved = cached;
    work_area_moved.visible_bottom += 50;
    ScreenGeometry wider = cached;
    wider.frame_width = 1600;
    ScreenGeometry other_notch = cached;
    other_notch.notch_width = 200;
    ScreenGeometry unreadable = cached;
    unreadable.visible_left = kNaN;
    const ScreenGeometry plain = geometry_of_screen(plain_screen({0, 0, 1512, 982}, 38));
    EXPECT_TRUE(keeps_cached_geometry(cached, cached));
    EXPECT_TRUE(keeps_cached_geometry(cached, work_area_moved));
    EXPECT_FALSE(keeps_cached_geometry(cached, wider));
    EXPECT_FALSE(keeps_cached_geometry(cached, other_notch));
    EXPECT_FALSE(keeps_cached_geometry(cached, unreadable));
    EXPECT_FALSE(keeps_cached_geometry(cached, plain));
    EXPECT_TRUE(keeps_cached_geometry(plain, plain));
}

TEST(Placement, HitRectangleIsTheIslandGrownOrTheOpenPanel) {
    const IslandLayout layout =
        island_layout(geometry_of_screen(plain_screen({0, 0, 1920, 1080}, 32)), Look::notch, {});
    // The island alone, hanging from the screen's top: 72 + 12 wide and 32 high, grown by 4 at the sides and
    // below.
    EXPECT_EQ(hit_rect(layout, kNoPanel, 0), (UpRect{960 - 42 - 4, -32 - 4, 84 + 8, 32 + 4}));
    struct Case {
        std::uint8_t code;
        double body;
        double width, height;
    };
    for (const Case& c : std::vector<Case>{{kSmall, 200, 412, 232},
                                           {kSmall, 500, 412, 352},
                                           {kSmall, 0, 412, 352},
                                           {kSmall, -5, 412, 352},
                                           {kBig, kNaN, 532, 472},
                                           {kWide, 300, 712, 332}}) {
        EXPECT_EQ(hit_rect(layout, c.code, c.body), (UpRect{960 - c.width / 2, -c.height, c.width, c.height}))
            << int(c.code) << " " << c.body;
    }
    // Right edge open, top edge closed.
    const UpRect rect{0, 0, 10, 10};
    EXPECT_TRUE(rect.contains(0, 0));
    EXPECT_TRUE(rect.contains(9.99, 10));
    EXPECT_FALSE(rect.contains(10, 5));
    EXPECT_FALSE(rect.contains(5, 10.01));
    EXPECT_FALSE(rect.contains(5, -0.01));
}

TEST(Placement, RectanglesConvertToDesktopAndWindowFrames) {
    const UpRect window{100, -500, 736, 488};
    EXPECT_EQ(desktop_frame(window), (Frame{100, 12, 736, 488}));
    EXPECT_EQ(frame_within(window, UpRect{150, -100, 20, 30}), (Frame{50, 58, 20, 30}));
}

TEST(Placement, JsonKeepsItsKeyOrderAndWritesNonFiniteAsNull) {
    EXPECT_EQ(
        placement_json({190, 38, 368, 0, Anchor::notch, Look::notch}),
        R"({"anchor":"notch","look":"notch","notch":{"width":190,"height":38},"pill":{"x":368,"y":0}})");
    EXPECT_EQ(placement_json({0, 30, kNaN, 12.5, Anchor::top, Look::pill}),
              R"({"anchor":"top","look":"pill","notch":{"width":0,"height":30},"pill":{"x":null,"y":12.5}})");
}

TEST(PointerKinds, OnlyLeftAndRightPressesAreClicks) {
    using Kind = platform::PointerEvent::Kind;
    struct Case {
        Kind kind;
        int button;
        std::optional<PointerKind> expected;
    };
    for (const Case& c : std::vector<Case>{{Kind::move, 0, PointerKind::move},
                                           {Kind::press, 1, PointerKind::down},
                                           {Kind::press, 3, PointerKind::down},
                                           {Kind::release, 1, PointerKind::up},
                                           {Kind::release, 3, std::nullopt},
                                           {Kind::press, 2, std::nullopt},
                                           {Kind::press, 4, std::nullopt},
                                           {Kind::press, 5, std::nullopt},
                                           {Kind::press, 6, std::nullopt},
                                           {Kind::press, 7, std::nullopt},
                                           {Kind::release, 4, std::nullopt}}) {
        EXPECT_EQ(pointer_kind({c.kind, c.button, {}}), c.expected) << c.button;
    }
}

TEST(MascotArguments, SpotsAndPageSizes) {
    auto spot = [](const char* text) { return read_spot(json::read(text).value()); };
    EXPECT_EQ(spot("null").value(), std::nullopt);
    auto pill = spot(R"(["pill"])").value();
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->look, Look::pill);
    EXPECT_FALSE(pill->at);
    auto placed = spot(R"({"look":"pill","at":1,"down":0.25,"other":true})").value();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->at, 1.0);
    EXPECT_EQ(placed->down, 0.25);
    EXPECT_EQ(spot(R"({"look":{"notch":null},"at":null})").value()->look, Look::notch);
    EXPECT_FALSE(spot(R"({"at":1})"));
    EXPECT_FALSE(spot(R"({"look":"pill","look":"pill"})"));
    EXPECT_FALSE(spot(R"({"look":"round"})"));
    EXPECT_FALSE(spot(R"(["pill",1,2,3])"));

    struct Case {
        const char* text;
        std::uint8_t code;
        double max_height;
    };
    for (const Case& c : std::vector<Case>{
             {"null", kSmall, 320}, {"false", kSmall, 320}, {"true", kBig, 440}, {R"("wide")", kWide, 440}}) {
        auto size = read_page_size(json::read(c.text).value());
        ASSERT_TRUE(size) << c.text;
        EXPECT_EQ(size->code, c.code) << c.text;
        EXPECT_EQ(size->max_height, c.max_height) << c.text;
    }
    for (const char* text : {R"("big")", "1", "[]"}) {
        EXPECT_EQ(read_page_size(json::read(text).value()).error(),
                  "data did not match any variant of untagged enum PageSize")
            << text;
    }
}

}  // namespace
}  // namespace tarvik::mascot

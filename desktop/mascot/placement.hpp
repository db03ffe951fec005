#pragma once
// Where the mascot island sits and how the panel window is framed around it: the screen reading, the island
// layout, the window frame, the hit rectangle, the drag of the pill and the placement published to the page.
//
// Every figure here is in "up" coordinates: logical pixels with y growing upwards (a desktop y negated), so
// that the top of a screen is its largest y.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/panels/panels.hpp"
#include "platform/shell/window.hpp"

namespace tarvik::mascot {

enum class Look : std::uint8_t { notch = 0, pill = 1 };
enum class Anchor : std::uint8_t { notch = 0, top = 1 };

// Size codes of the card panel below the island.
inline constexpr std::uint8_t kSmall = 0;
inline constexpr std::uint8_t kBig = 1;
inline constexpr std::uint8_t kWide = 2;
inline constexpr std::uint8_t kNoPanel = 255;

inline constexpr double kEdgeMargin = 54;       // the island's centre keeps this far from the screen's sides
inline constexpr double kDropReserve = 48;      // the pill keeps this far above the visible bottom
inline constexpr double kWindowSideExtra = 72;  // the window is this much wider than the island
inline constexpr double kWidestPanel = 700;
inline constexpr double kFrameMargin = 12;
inline constexpr double kWindowOuterExtra = 24;
inline constexpr double kTallestPanel = 440;
inline constexpr double kHitMargin = 4;
// The pill's window: 700 + 12 + 24 wide, 30 + 440 + 6 + 12 high.
inline constexpr double kPillWindowWidth = 736;
inline constexpr double kPillWindowHeight = 488;

struct ScreenGeometry {
    bool has_notch = false;
    double notch_centre_x = 0;
    double notch_width = 0;
    double safe_top = 0;
    double frame_left = 0;
    double frame_width = 0;
    double frame_top = 0;
    double visible_top = 0;
    double visible_left = 0;
    double visible_right = 0;
    double visible_bottom = 0;
    bool operator==(const ScreenGeometry&) const = default;
};

struct IslandLayout {
    bool bounded = false;  // the pill look: the window stays inside the bounds
    double bounds_left = 0;
    double bounds_right = 0;
    double bounds_top = 0;
    double bounds_bottom = 0;
    double centre_x = 0;
    double island_top = 0;
    double island_width = 0;
    double island_height = 0;
    double gap = 0;  // between the island's top line and the island
    bool operator==(const IslandLayout&) const = default;
};

struct PlacementView {
    double notch_width = 0;
    double notch_height = 0;
    double pill_x = 0;  // the island centre's distance from the window's left edge
    double pill_y = 0;  // the island's top line below the window's top edge
    Anchor anchor = Anchor::notch;
    Look look = Look::notch;
    bool operator==(const PlacementView&) const = default;
};

struct UpPoint {
    double x = 0;
    double y = 0;
};

// A rectangle in up coordinates: its left and bottom edges and its size.
struct UpRect {
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
    bool operator==(const UpRect&) const = default;

    // Left edge inside, right edge outside; bottom and top edges inside.
    [[nodiscard]] bool contains(double x, double y) const {
        return left <= x && x < left + width && bottom <= y && y <= bottom + height;
    }
};

// The island's horizontal fraction and drop fraction, as the page stores them.
struct IslandSpot {
    std::optional<double> at;
    std::optional<double> down;
};

// Screen readings. A screen of the panels service (its notch, if any, from its safe top and the areas beside
// it); a monitor of the shell, whose work area is the visible frame.
ScreenGeometry geometry_of_screen(const platform::Screen& screen);
ScreenGeometry geometry_of_monitor(const shell::Monitor& monitor);

// Whether a cached geometry still stands for the fresh reading: same frame and notch, and a fresh visible
// frame without NaN. The cache then keeps the visible frame as first read.
bool keeps_cached_geometry(const ScreenGeometry& cached, const ScreenGeometry& fresh);

// The top line the pill hangs from, and how far it may drop below it.
double pill_top(const ScreenGeometry& geometry);
double drop_range(const ScreenGeometry& geometry);

// The island's centre range [lo, hi] (collapsed to its midpoint when the screen is too narrow).
struct Range {
    double lo = 0;
    double hi = 0;
};
Range centre_range(const ScreenGeometry& geometry);

// The island's centre x and drop below the pill top from the stored fractions.
struct IslandPosition {
    double x = 0;
    double drop = 0;
};
IslandPosition island_position(const ScreenGeometry& geometry, IslandSpot spot);

IslandLayout island_layout(const ScreenGeometry& geometry, Look look, IslandSpot spot);

// The window's frame around the layout (kept inside the bounds in the pill look).
UpRect window_frame(const IslandLayout& layout);

// Island and card panel together; a panel of size `code` with its body `body_height` high.
UpRect panel_frame(const IslandLayout& layout, std::uint8_t code, double body_height);

// Where the pointer counts as over the mascot: island and panel, grown by the hit margin while no panel is
// open.
UpRect hit_rect(const IslandLayout& layout, std::uint8_t code, double body_height);

// The placement the page draws from.
PlacementView placement_view(const IslandLayout& layout, Anchor anchor, Look look);

// {"anchor", "look", "notch": {"width", "height"}, "pill": {"x", "y"}}; non-finite numbers as null.
std::string placement_json(const PlacementView& view);

// A drag of the pill by (dx, dy) from its start (x: the island centre, drop: below the pill top); dy grows
// downwards. Gives the new fractions, the layout and the pill's place in the window.
struct Slide {
    double at = 0;
    double down = 0;
    IslandLayout layout;
    double pill_x = 0;
    double pill_y = 0;
};
Slide slide_pill(const ScreenGeometry& geometry, IslandPosition start, double dx, double dy);

// The island position of the stored fractions, as clamped fractions (0.5 for an empty range).
struct SlideEnd {
    double at = 0.5;
    double down = 0.5;
};
SlideEnd settle_spot(const ScreenGeometry& geometry, IslandSpot spot);

// Desktop coordinates (y downwards) of an up rectangle, and a rectangle relative to a window's top left.
platform::Frame desktop_frame(const UpRect& rect);
platform::Frame frame_within(const UpRect& window, const UpRect& rect);

}  // namespace tarvik::mascot

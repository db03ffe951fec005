#include "desktop/mascot/placement.hpp"

#include <algorithm>
#include <cmath>

#include "platform/base/json/writer.hpp"

namespace tarvik::mascot {

namespace {

constexpr double kPillIslandHeight = 30;
constexpr double kPillGap = 6;
constexpr double kFallbackIslandHeight = 30;

// `value` clamped into [lo, hi]; `fallback` when it is NaN.
double clamp_or(double value, double lo, double hi, double fallback) {
    if (std::isnan(value)) {
        return fallback;
    }
    return std::min(std::max(value, lo), hi);
}

struct PanelSize {
    double width;
    double max_height;
};

std::optional<PanelSize> panel_size(std::uint8_t code) {
    switch (code) {
        case kSmall:
            return PanelSize{400, 320};
        case kBig:
            return PanelSize{520, 440};
        case kWide:
            return PanelSize{700, 440};
        default:
            return std::nullopt;
    }
}

const char* anchor_name(Anchor anchor) {
    return anchor == Anchor::top ? "top" : "notch";
}

const char* look_name(Look look) {
    return look == Look::pill ? "pill" : "notch";
}

}  // namespace

ScreenGeometry geometry_of_screen(const platform::Screen& screen) {
    ScreenGeometry geometry;
    geometry.frame_left = screen.frame.x;
    geometry.frame_width = screen.frame.width;
    geometry.frame_top = -screen.frame.y;
    geometry.visible_top = -screen.work_area.y;
    geometry.visible_left = screen.work_area.x;
    geometry.visible_right = screen.work_area.x + screen.work_area.width;
    geometry.visible_bottom = -(screen.work_area.y + screen.work_area.height);
    geometry.safe_top = screen.safe_top;
    if (screen.safe_top > 0) {
        geometry.has_notch = true;
        geometry.notch_width =
            std::max(screen.frame.width - screen.top_left_width - screen.top_right_width, 0.0);
        geometry.notch_centre_x = screen.frame.x + screen.top_left_width + geometry.notch_width / 2;
    }
    return geometry;
}

ScreenGeometry geometry_of_monitor(const shell::Monitor& monitor) {
    platform::Screen screen;
    screen.frame = {
        static_cast<double>(monitor.geometry.origin.x), static_cast<double>(monitor.geometry.origin.y),
        static_cast<double>(monitor.geometry.size.width), static_cast<double>(monitor.geometry.size.height)};
    screen.work_area = {static_cast<double>(monitor.work_area.origin.x),
                        static_cast<double>(monitor.work_area.origin.y),
                        static_cast<double>(monitor.work_area.size.width),
                        static_cast<double>(monitor.work_area.size.height)};
    return geometry_of_screen(screen);
}

bool keeps_cached_geometry(const ScreenGeometry& cached, const ScreenGeometry& fresh) {
    if (std::isnan(fresh.visible_top) || std::isnan(fresh.visible_left) || std::isnan(fresh.visible_right) ||
        std::isnan(fresh.visible_bottom)) {
        return false;
    }
    if (cached.frame_left != fresh.frame_left || cached.frame_width != fresh.frame_width ||
        cached.frame_top != fresh.frame_top) {
        return false;
    }
    if (!cached.has_notch && !fresh.has_notch) {
        return true;
    }
    return cached.has_notch && fresh.has_notch && cached.notch_centre_x == fresh.notch_centre_x &&
           cached.notch_width == fresh.notch_width && cached.safe_top == fresh.safe_top;
}

double pill_top(const ScreenGeometry& geometry) {
    if (!geometry.has_notch) {
        return geometry.visible_top;
    }
    const double below_notch = geometry.frame_top - geometry.safe_top;
    return std::isnan(below_notch) ? geometry.visible_top : std::min(geometry.visible_top, below_notch);
}

double drop_range(const ScreenGeometry& geometry) {
    return std::max(pill_top(geometry) - geometry.visible_bottom - kDropReserve, 0.0);
}

Range centre_range(const ScreenGeometry& geometry) {
    Range range{geometry.visible_left + kEdgeMargin, geometry.visible_right - kEdgeMargin};
    if (!(range.hi > range.lo)) {
        range.lo = range.hi = (range.lo + range.hi) / 2;
    }
    return range;
}

IslandPosition island_position(const ScreenGeometry& geometry, IslandSpot spot) {
    const Range range = centre_range(geometry);
    IslandPosition position;
    if (spot.at && std::isfinite(*spot.at)) {
        position.x = range.lo + (range.hi - range.lo) * std::clamp(*spot.at, 0.0, 1.0);
    } else {
        const double centre =
            geometry.has_notch ? geometry.notch_centre_x : geometry.frame_left + geometry.frame_width / 2;
        position.x = clamp_or(centre, range.lo, range.hi, (range.lo + range.hi) / 2);
    }
    if (spot.down && std::isfinite(*spot.down)) {
        position.drop = std::clamp(*spot.down, 0.0, 1.0) * drop_range(geometry);
    }
    return position;
}

IslandLayout island_layout(const ScreenGeometry& geometry, Look look, IslandSpot spot) {
    IslandLayout layout;
    if (look == Look::pill) {
        const IslandPosition position = island_position(geometry, spot);
        const Range range = centre_range(geometry);
        const double top = pill_top(geometry);
        layout.bounded = true;
        layout.bounds_left = geometry.visible_left;
        layout.bounds_right = geometry.visible_right;
        layout.bounds_top = top;
        layout.bounds_bottom = geometry.visible_bottom;
        layout.centre_x = clamp_or(position.x, range.lo, range.hi, (range.lo + range.hi) / 2);
        layout.island_top = top - std::min(std::max(position.drop, 0.0), drop_range(geometry));
        layout.island_width = 0;
        layout.island_height = kPillIslandHeight;
        layout.gap = kPillGap;
        return layout;
    }
    layout.island_top = geometry.frame_top;
    if (geometry.has_notch) {
        layout.centre_x = geometry.notch_centre_x;
        layout.island_width = geometry.notch_width;
        layout.island_height = geometry.safe_top;
    } else {
        layout.centre_x = geometry.frame_left + geometry.frame_width / 2;
        const double bar = geometry.frame_top - geometry.visible_top;
        layout.island_height = bar > 0 ? bar : kFallbackIslandHeight;
    }
    return layout;
}

UpRect window_frame(const IslandLayout& layout) {
    const double inner_width = std::max(layout.island_width + kWindowSideExtra, kWidestPanel) + kFrameMargin;
    UpRect frame;
    frame.width = inner_width + kWindowOuterExtra;
    frame.height = layout.island_height + kTallestPanel + layout.gap + kFrameMargin;
    frame.left = layout.centre_x - inner_width / 2 - kFrameMargin;
    frame.bottom = layout.island_top - layout.gap - (layout.island_height + kTallestPanel) - kFrameMargin;
    if (layout.bounded) {
        if (layout.bounds_right - layout.bounds_left >= frame.width) {
            frame.left = clamp_or(frame.left, layout.bounds_left, layout.bounds_right - frame.width,
                                  layout.bounds_left);
        } else {
            frame.left = (layout.bounds_left + layout.bounds_right) / 2 - frame.width / 2;
        }
        if (layout.bounds_top - layout.bounds_bottom >= frame.height) {
            frame.bottom =
                std::min(std::max(frame.bottom, layout.bounds_bottom), layout.bounds_top - frame.height);
        } else {
            frame.bottom = layout.bounds_top - frame.height;
        }
    }
    return frame;
}

UpRect panel_frame(const IslandLayout& layout, std::uint8_t code, double body_height) {
    const double island_row = layout.island_width + kWindowSideExtra;
    double width = island_row;
    double height = 0;
    if (auto size = panel_size(code)) {
        width = std::max(island_row, size->width);
        height = (body_height > 0 && body_height < size->max_height) ? body_height : size->max_height;
    }
    UpRect rect;
    rect.width = width + kFrameMargin;
    rect.height = height + layout.island_height;
    rect.left = layout.centre_x - rect.width / 2;
    rect.bottom = layout.island_top - layout.gap - rect.height;
    if (layout.bounded) {
        const UpRect window = window_frame(layout);
        rect.left = std::min(std::max(rect.left, window.left + kFrameMargin),
                             window.left + window.width - kFrameMargin - rect.width);
        rect.bottom =
            clamp_or(rect.bottom, window.bottom + kFrameMargin,
                     window.bottom + window.height - layout.gap - rect.height, window.bottom + kFrameMargin);
    }
    return rect;
}

UpRect hit_rect(const IslandLayout& layout, std::uint8_t code, double body_height) {
    const UpRect rect = panel_frame(layout, code, body_height);
    if (code != kNoPanel) {
        return rect;
    }
    return {rect.left - kHitMargin, rect.bottom - kHitMargin, rect.width + 2 * kHitMargin,
            rect.height + layout.gap + kHitMargin};
}

PlacementView placement_view(const IslandLayout& layout, Anchor anchor, Look look) {
    const UpRect window = window_frame(layout);
    return {layout.island_width,
            layout.island_height,
            layout.centre_x - window.left,
            window.bottom + window.height - layout.island_top,
            anchor,
            look};
}

std::string placement_json(const PlacementView& view) {
    json::Writer out;
    out.begin_object()
        .member("anchor", anchor_name(view.anchor))
        .member("look", look_name(view.look))
        .key("notch")
        .begin_object()
        .member("width", view.notch_width)
        .member("height", view.notch_height)
        .end_object()
        .key("pill")
        .begin_object()
        .member("x", view.pill_x)
        .member("y", view.pill_y)
        .end_object()
        .end_object();
    return std::move(out).finish().value_or("null");
}

Slide slide_pill(const ScreenGeometry& geometry, IslandPosition start, double dx, double dy) {
    const Range range = centre_range(geometry);
    Slide slide;
    const double x = clamp_or(start.x + dx, range.lo, range.hi, (range.lo + range.hi) / 2);
    slide.at = range.hi - range.lo > 0 ? (x - range.lo) / (range.hi - range.lo) : 0.5;

    const double top = pill_top(geometry);
    const double reach = drop_range(geometry);
    const double drop = clamp_or(start.drop + dy, 0, reach, reach / 2);
    slide.down = reach > 0 ? drop / reach : 0.5;

    const double island_top = top - drop;
    const double left = geometry.visible_right - geometry.visible_left >= kPillWindowWidth
                            ? std::min(std::max(x - kPillWindowWidth / 2, geometry.visible_left),
                                       geometry.visible_right - kPillWindowWidth)
                            : (geometry.visible_left + geometry.visible_right) / 2 - kPillWindowWidth / 2;
    const double bottom = top - geometry.visible_bottom >= kPillWindowHeight
                              ? std::min(std::max(island_top - kPillWindowHeight, geometry.visible_bottom),
                                         top - kPillWindowHeight)
                              : top - kPillWindowHeight;
    slide.pill_x = x - left;
    slide.pill_y = bottom + kPillWindowHeight - island_top;
    slide.layout = {true,
                    geometry.visible_left,
                    geometry.visible_right,
                    top,
                    geometry.visible_bottom,
                    x,
                    island_top,
                    0,
                    kPillIslandHeight,
                    kPillGap};
    return slide;
}

SlideEnd settle_spot(const ScreenGeometry& geometry, IslandSpot spot) {
    const IslandPosition position = island_position(geometry, spot);
    const Range range = centre_range(geometry);
    SlideEnd end;
    if (range.hi - range.lo > 0) {
        end.at = (std::clamp(position.x, range.lo, range.hi) - range.lo) / (range.hi - range.lo);
    }
    const double reach = drop_range(geometry);
    if (reach > 0) {
        end.down = std::min(std::max(position.drop, 0.0), reach) / reach;
    }
    return end;
}

platform::Frame desktop_frame(const UpRect& rect) {
    return {rect.left, -(rect.bottom + rect.height), rect.width, rect.height};
}

platform::Frame frame_within(const UpRect& window, const UpRect& rect) {
    return {rect.left - window.left, (window.bottom + window.height) - (rect.bottom + rect.height),
            rect.width, rect.height};
}

}  // namespace tarvik::mascot

// The mascot window's frame: the screen it goes on, the island's layout there, and the frame given to the
// panel, which the click area follows.
#include "desktop/mascot/mascot.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvik::mascot {

namespace {

bool same_pixels(double a, double b) {
    return std::lround(a) == std::lround(b);
}

}  // namespace

Result<ScreenGeometry> Mascot::read_geometry(Anchor anchor) {
    if (anchor == Anchor::top) {
        std::shared_ptr<shell::Window> window = app_.window(kMascotLabel);
        if (!window) {
            return fail("no mascot window");
        }
        auto monitor = window->current_monitor();
        if (!monitor) {
            return fail(std::move(monitor.error()));
        }
        return geometry_of_monitor(*monitor);
    }
    const std::vector<platform::Screen> screens = panels_.screens();
    if (screens.empty()) {
        return fail("no screen");
    }
    auto notched =
        std::ranges::find_if(screens, [](const platform::Screen& screen) { return screen.safe_top > 0; });
    return geometry_of_screen(notched != screens.end() ? *notched : screens.front());
}

Result<IslandLayout> Mascot::notch_layout() {
    const Placed& placed = placed_;
    auto fresh = read_geometry(Anchor::notch);
    if (!fresh) {
        return fail(std::move(fresh.error()));
    }
    const ScreenGeometry geometry =
        placed.geometry && keeps_cached_geometry(*placed.geometry, *fresh) ? *placed.geometry : *fresh;
    return island_layout(geometry, placed.look, {placed.at, placed.down});
}

Result<PlacementView> Mascot::place(std::uint8_t code, double body) {
    Placed placed = placed_;
    auto fresh = read_geometry(placed.anchor);
    if (!fresh) {
        return fail(std::move(fresh.error()));
    }
    const ScreenGeometry geometry =
        placed.geometry && keeps_cached_geometry(*placed.geometry, *fresh) ? *placed.geometry : *fresh;
    const IslandLayout layout = island_layout(geometry, placed.look, {placed.at, placed.down});
    placed.panel_size = code;
    placed.panel_height = body;
    if (auto applied = apply_frame(placed, layout); !applied) {
        return fail(std::move(applied.error()));
    }
    placed_.geometry = geometry;
    placed_.panel_height = body;
    placed_.panel_size = code;
    return placement_view(layout, placed.anchor, placed.look);
}

Result<void> Mascot::apply_frame(const Placed& placed, const IslandLayout& layout) {
    std::shared_ptr<platform::Panel> panel = panels_.panel(kMascotLabel);
    if (!panel) {
        return fail(platform::panel_not_found(kMascotLabel));
    }
    const UpRect window = window_frame(layout);
    const platform::Frame wanted = desktop_frame(window);
    auto current = panel->frame();
    if (!current) {
        return fail(std::move(current.error()));
    }
    if (!same_pixels(current->width, wanted.width) || !same_pixels(current->height, wanted.height)) {
        if (auto set = panel->set_frame(wanted); !set) {
            return set;
        }
    } else if (!same_pixels(current->x, wanted.x) || !same_pixels(current->y, wanted.y)) {
        if (auto moved = panel->move_to({wanted.x, wanted.y}); !moved) {
            return moved;
        }
    }
    // The hit rectangle and the monitors follow every placement, at either anchor: without them the large
    // transparent window would take every click over the top of the screen.
    refresh_monitors(*panel, window, hit_rect(layout, placed.panel_size, placed.panel_height),
                     placed.drag.has_value(), placed.panel_size != kNoPanel);
    return {};
}

}  // namespace tarvik::mascot

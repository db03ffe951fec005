/*
 * Holds the parts of the panel code that need no window system: choosing a screen by geometry,
 * handing pointer events to watchers, and the fixed options and error text of panels. Both screen
 * searches return pointers into the caller's span, which are valid only as long as that storage
 * is.
 */
#include "platform/panels/panels.hpp"

#include <algorithm>

namespace tarvik::platform {

namespace {

double overlap(double start_a, double length_a, double start_b, double length_b) {
    // Starts 0 and 80 with lengths 100 and 50 share min(100, 130) - max(0, 80) = 20. Without the
    // floor at zero, two negative gaps would multiply into a positive area.
    return std::max(0.0, std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b));
}

}  // namespace

const Screen* screen_holding(std::span<const Screen> screens, Frame frame) {
    const Screen* best = nullptr;
    double best_area = 0;
    for (const Screen& screen : screens) {
        const double area = overlap(screen.frame.x, screen.frame.width, frame.x, frame.width) *
                            overlap(screen.frame.y, screen.frame.height, frame.y, frame.height);
        // Strictly greater, so the first of equal screens stays and one that merely touches the
        // frame is not chosen.
        if (area > best_area) {
            best = &screen;
            best_area = area;
        }
    }
    return best;
}

const Screen* screen_at(std::span<const Screen> screens, DesktopPoint point) {
    for (const Screen& screen : screens) {
        if (screen.frame.contains(point)) {
            return &screen;
        }
    }
    return nullptr;
}

Cancel PointerWatchers::add(std::function<void(const PointerEvent&)> watcher) {
    // Ids only grow, so the map's key order is the order of arrival.
    const std::uint64_t id = next_id_++;
    watchers_.emplace(id, std::move(watcher));
    return [this, id] { watchers_.erase(id); };
}

void PointerWatchers::tell(const PointerEvent& event) {
    // The ids are copied first because a watcher may change the map. One cancelled earlier in the
    // round is no longer found; one added during it waits for the next event.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, watcher] : watchers_) {
        ids.push_back(id);
    }
    for (std::uint64_t id : ids) {
        if (auto found = watchers_.find(id); found != watchers_.end()) {
            auto watcher = found->second;  // a copy: the watcher may cancel itself
            watcher(event);
        }
    }
}

shell::WindowOptions panel_window_options(std::string label, std::string page, std::string title,
                                          std::string shares_process_with) {
    shell::WindowOptions options;
    options.label = std::move(label);
    options.page = std::move(page);
    options.title = std::move(title);
    options.visible = false;
    options.decorations = false;
    options.transparent = true;
    options.always_on_top = true;
    options.resizable = false;
    options.skip_taskbar = true;
    options.focusable = false;
    options.visible_on_all_workspaces = true;
    options.shares_process_with = std::move(shares_process_with);
    return options;
}

std::string panel_not_found(std::string_view label) {
    return "no panel labelled " + std::string(label);
}

}  // namespace tarvik::platform

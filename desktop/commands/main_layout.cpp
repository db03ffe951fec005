#include "desktop/commands/main_layout.hpp"

#include <algorithm>

#include "desktop/commands/main_window.hpp"

namespace tarvik::commands {

namespace {

constexpr const char* kProductTitle = "Tarvik";

// The monitor the window is on, else the primary one.
Result<shell::Monitor> screen_of(shell::App& app, shell::Window& window) {
    if (auto current = window.current_monitor()) {
        return *current;
    }
    auto monitors = app.monitors();
    if (monitors.empty()) {
        return std::unexpected("no screen");
    }
    return monitors.front();
}

}  // namespace

shell::Rect layout_frame(MainLayout layout, const shell::Rect& work_area) {
    const auto [x0, y0] = work_area.origin;
    const auto [width, height] = work_area.size;
    if (layout == MainLayout::mini) {
        const int w = std::min(width - 32, 360);
        const int h = std::min(height - 32, 520);
        return {{x0 + width - w - 16, y0 + height - h - 16}, {w, h}};
    }
    const int w = std::min(width, 388);
    return {{x0 + width - w, y0}, {w, height}};
}

Result<void> MainLayouts::apply(MainLayout layout) {
    auto window = app_.window(kMainWindow);
    if (!window) {
        return std::unexpected("no main window");
    }
    auto memory = memory_.lock();
    if (memory.poisoned()) {
        return std::unexpected("poisoned lock: another task failed inside");
    }
    if (layout == memory->current) {
        return {};
    }
    if (auto applied = apply_locked(*window, *memory, layout); !applied) {
        return applied;
    }
    memory->current = layout;
    return {};
}

Result<void> MainLayouts::apply_locked(shell::Window& window, Memory& memory, MainLayout layout) {
    if (memory.current == MainLayout::full) {
        auto position = window.position();
        if (!position) {
            return std::unexpected(position.error());
        }
        auto size = window.outer_size();
        if (!size) {
            return std::unexpected(size.error());
        }
        memory.saved_frame = shell::Rect{*position, *size};
    }
    if (layout == MainLayout::full) {
        const std::optional<shell::Rect> saved = std::exchange(memory.saved_frame, std::nullopt);
        if (auto done = window.set_always_on_top(false); !done) {
            return done;
        }
        if (auto done = window.set_min_inner_size(kFullMinimum); !done) {
            return done;
        }
        if (auto done = window.set_outer_size(saved ? saved->size : kFullUnsaved); !done) {
            return done;
        }
        if (saved) {
            return window.set_position(saved->origin);
        }
        auto screen = screen_of(app_, window);
        if (!screen) {
            return {};  // nowhere to centre it: it stays where it is
        }
        const shell::Rect& area = screen->work_area;
        return window.set_position({area.origin.x + (area.size.width - kFullUnsaved.width) / 2,
                                    area.origin.y + (area.size.height - kFullUnsaved.height) / 2});
    }
    auto screen = screen_of(app_, window);
    if (!screen) {
        return std::unexpected(screen.error());
    }
    const shell::Rect frame = layout_frame(layout, screen->work_area);
    // A failed state query counts as not in that state.
    if (window.is_fullscreen().value_or(false)) {
        if (auto done = window.leave_fullscreen(); !done) {
            return done;
        }
    }
    if (window.is_maximized().value_or(false)) {
        if (auto done = window.unmaximize(); !done) {
            return done;
        }
    }
    if (auto done = window.set_min_inner_size(kMiniMinimum); !done) {
        return done;
    }
    if (auto done = window.set_outer_size(frame.size); !done) {
        return done;
    }
    if (auto done = window.set_position(frame.origin); !done) {
        return done;
    }
    return window.set_always_on_top(layout == MainLayout::mini);
}

Result<void> set_main_full_bleed(shell::App& app, bool on) {
    auto window = app.window(kMainWindow);
    if (!window) {
        return std::unexpected("no main window");
    }
    if (auto done = window->set_decorations(!on); !done) {
        return done;
    }
    return window->set_title(on ? "" : kProductTitle);
}

}  // namespace tarvik::commands

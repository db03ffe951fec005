#include "desktop/commands/main_layout.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "desktop/commands/main_window.hpp"
#include "platform/base/json/record.hpp"

namespace tarvik::commands {

namespace {

constexpr const char* kProductTitle = "Tarvik";

constexpr std::array<std::string_view, 3> kLayouts{"full", "side", "mini"};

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

Result<MainLayout> read_main_layout(json::Value&& value) {
    return json::read_enum<MainLayout>(std::move(value), kLayouts);
}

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

shell::Rect fit_in_work_area(const shell::Rect& frame, const shell::Rect& work_area) {
    const auto [x0, y0] = work_area.origin;
    const auto [width, height] = work_area.size;
    const int w = std::min(frame.size.width, width);
    const int h = std::min(frame.size.height, height);
    return {{std::clamp(frame.origin.x, x0, x0 + width - w), std::clamp(frame.origin.y, y0, y0 + height - h)},
            {w, h}};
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

// What the window manager's frame adds to the window (nothing while the full-bleed look has it off).
static shell::Size decorations_of(shell::Size outer, shell::Size inner) {
    return {std::max(outer.width - inner.width, 0), std::max(outer.height - inner.height, 0)};
}

// The kept window's own size comes back, with its frame's corner where it was: a lecture's full-bleed look
// may have taken the window manager's frame off meanwhile, and the frame comes back around the same window.
// The frame is kept in the work area, with the larger of the frames it had and has.
Result<void> MainLayouts::restore(shell::Window& window, const KeptFrame& kept) {
    auto outer = window.outer_size();
    auto inner = window.inner_size();
    shell::Size frame = kept.decorations;
    if (outer && inner) {
        const shell::Size now = decorations_of(*outer, *inner);
        frame = {std::max(frame.width, now.width), std::max(frame.height, now.height)};
    }
    shell::Rect wanted{kept.position, {kept.inner.width + frame.width, kept.inner.height + frame.height}};
    if (auto screen = screen_of(app_, window)) {
        wanted = fit_in_work_area(wanted, screen->work_area);
    }
    if (auto done =
            window.set_inner_size({wanted.size.width - frame.width, wanted.size.height - frame.height});
        !done) {
        return done;
    }
    return window.set_position(wanted.origin);
}

Result<void> MainLayouts::centre_unsaved(shell::Window& window) {
    if (auto done = window.set_outer_size(kFullUnsaved); !done) {
        return done;
    }
    auto screen = screen_of(app_, window);
    if (!screen) {
        return {};  // nowhere to centre it: it stays where it is
    }
    const shell::Rect& area = screen->work_area;
    return window.set_position({area.origin.x + (area.size.width - kFullUnsaved.width) / 2,
                                area.origin.y + (area.size.height - kFullUnsaved.height) / 2});
}

Result<void> MainLayouts::apply_locked(shell::Window& window, Memory& memory, MainLayout layout) {
    if (memory.current == MainLayout::full) {
        auto position = window.position();
        if (!position) {
            return std::unexpected(position.error());
        }
        auto outer = window.outer_size();
        if (!outer) {
            return std::unexpected(outer.error());
        }
        auto inner = window.inner_size();
        if (!inner) {
            return std::unexpected(inner.error());
        }
        memory.kept = KeptFrame{*position, *inner, decorations_of(*outer, *inner)};
    }
    if (layout == MainLayout::full) {
        const std::optional<KeptFrame> kept = std::exchange(memory.kept, std::nullopt);
        if (auto done = window.set_always_on_top(false); !done) {
            return done;
        }
        if (auto done = window.set_min_inner_size(kFullMinimum); !done) {
            return done;
        }
        return kept ? restore(window, *kept) : centre_unsaved(window);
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

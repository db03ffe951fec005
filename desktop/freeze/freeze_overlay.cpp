#include "desktop/freeze/freeze_overlay.hpp"

#include <utility>

#include "desktop/animation/timing_curve.hpp"
#include "desktop/freeze/freeze_view.hpp"
#include "platform/log/log.hpp"

namespace tarvik::freeze {

namespace {

constexpr platform::Log log("freeze");
constexpr auto kWarning = platform::LogLevel::warning;

// The mascot's panel stays above the overlay.
constexpr const char* kMascotLabel = "mascot";

// The overlay takes the keyboard, so that the page's Escape reaches it; it stays on every desktop and out of
// the task bar like the other panels. Keeping it out of screen captures has no X11 counterpart.
constexpr platform::PanelStyle kOverlayStyle{
    .keep_above = true, .on_every_desktop = true, .skip_taskbar = true, .takes_focus = true};

bool inside_with_edges(const platform::Frame& frame, platform::DesktopPoint point) {
    return frame.x <= point.x && point.x <= frame.x + frame.width && frame.y <= point.y &&
           point.y <= frame.y + frame.height;
}

}  // namespace

shell::WindowOptions freeze_window_options(const std::string& title, std::string init_script) {
    // A web process of its own, which ends with the overlay: in the main window's process the full-screen
    // frost leaves tens of MiB behind once it has melted.
    shell::WindowOptions options = platform::panel_window_options(kFreezeLabel, "freeze.html", title, "");
    options.focusable = true;  // unlike the other panels, the overlay holds the keyboard while it is up
    options.init_scripts.push_back(std::move(init_script));
    return options;
}

const platform::Screen* overlay_screen(std::span<const platform::Screen> screens,
                                       platform::DesktopPoint pointer) {
    for (const platform::Screen& screen : screens) {
        if (inside_with_edges(screen.frame, pointer)) {
            return &screen;
        }
    }
    return screens.empty() ? nullptr : &screens.front();
}

std::shared_ptr<FreezeOverlay> FreezeOverlay::make(shell::App& app, platform::Panels& panels,
                                                   std::string title) {
    return std::shared_ptr<FreezeOverlay>(new FreezeOverlay(app, panels, std::move(title)));
}

std::optional<std::uint64_t> FreezeOverlay::current_serial() const {
    return current_ ? std::optional(current_->serial) : std::nullopt;
}

Result<void> FreezeOverlay::show(const json::Value& view) {
    auto view_json = compact_view_json(view);
    if (!view_json) {
        return fail(std::move(view_json.error()));
    }
    auto held = lock_.lock();
    if (held.poisoned()) {
        return fail(kFreezePoisoned);
    }
    showing_.store(true);
    // Whether the window is there is decided on the main thread, where it is destroyed, so that a window that
    // goes between the look and the use is never sent a view.
    auto made = shell::call_on_main<std::optional<std::uint64_t>>(
        app_, [this, view_json = std::move(*view_json)] { return show_on_main(view_json); });
    if (!made) {
        return fail(std::move(made.error()));
    }
    if (!*made) {
        return {};
    }
    return app_.run_on_main([weak = weak_from_this(), serial = **made] {
        if (auto self = weak.lock()) {
            self->make_panel(serial);
        }
    });
}

Result<std::optional<std::uint64_t>> FreezeOverlay::show_on_main(const std::string& view_json) {
    if (current_ && app_.window(kFreezeLabel) == current_->window) {
        if (auto sent = app_.emit_to(kFreezeLabel, "freeze://view", view_json); !sent) {
            return fail(std::move(sent.error()));
        }
        refresh();
        return std::nullopt;
    }
    auto made = app_.create_window(
        freeze_window_options(title_, "window." + std::string(kFreezeGlobal) + " = " + view_json + ";"));
    if (!made) {
        return fail(std::move(made.error()));
    }
    if (current_) {
        stop_fade(*current_);  // its window went some other way
    }
    current_.emplace();
    current_->serial = ++last_serial_;
    current_->window = std::move(*made);
    return current_->serial;
}

Overlay* FreezeOverlay::overlay(std::uint64_t serial) {
    return current_ && current_->serial == serial ? &*current_ : nullptr;
}

void FreezeOverlay::make_panel(std::uint64_t serial) {
    Overlay* made = overlay(serial);
    if (made == nullptr) {
        return;  // a hide destroyed the window this step was made for
    }
    if (!showing_.load()) {
        log.if_failed(kWarning, "close the freeze overlay", close());
        return;
    }
    if (auto shown = show_panel(*made); !shown) {
        log.warning("could not show the freeze overlay: " + shown.error());
        log.if_failed(kWarning, "close the freeze overlay", close());
    }
}

Result<void> FreezeOverlay::show_panel(Overlay& made) {
    auto panel = panels_.make_panel(*made.window, kOverlayStyle);
    if (!panel) {
        return fail(std::move(panel.error()));
    }
    made.panel = std::move(*panel);
    auto pointer = panels_.pointer();
    if (!pointer) {
        return fail(std::move(pointer.error()));
    }
    const std::vector<platform::Screen> screens = panels_.screens();
    const platform::Screen* screen = overlay_screen(screens, *pointer);
    if (screen == nullptr) {
        return fail("no screen");
    }
    if (auto framed = made.panel->set_frame(screen->frame); !framed) {
        return framed;
    }
    made.opacity = 0;
    log.if_failed(kWarning, "make the freeze overlay clear", made.panel->set_opacity(0));
    log.if_failed(kWarning, "bring the freeze overlay to the front", made.panel->order_front());
    log.if_failed(kWarning, "give the freeze overlay the keyboard", made.window->focus());
    fade(made, 1, kFadeInNew, false);
    if (auto mascot = panels_.panel(kMascotLabel)) {
        if (auto visible = mascot->is_visible(); visible && *visible) {
            log.if_failed(kWarning, "keep the mascot above the freeze overlay", mascot->order_front());
        }
    }
    return {};
}

void FreezeOverlay::refresh() {
    // A hide that came after the show set the flag has the last word; a window not yet shown is shown by its
    // own panel step.
    if (!current_ || !current_->panel || !showing_.load()) {
        return;
    }
    log.if_failed(kWarning, "let the freeze overlay take clicks",
                  current_->panel->set_input_region(std::nullopt));
    log.if_failed(kWarning, "give the freeze overlay the keyboard", current_->window->focus());
    fade(*current_, 1, kFadeInAgain, false);
}

Result<void> FreezeOverlay::hide() {
    showing_.store(false);
    if (current_ && current_->panel) {
        // Clicks pass through while it fades.
        log.if_failed(kWarning, "let clicks through the fading freeze overlay",
                      current_->panel->set_input_region(std::vector<platform::Frame>{}));
        fade(*current_, 0, kFadeOut, true);
        return {};
    }
    return close();
}

void FreezeOverlay::fade(Overlay& faded, double to, std::chrono::nanoseconds duration, bool close_after) {
    stop_fade(faded);
    const std::uint64_t serial = faded.serial;
    const std::uint64_t number = ++faded.fade;
    const animation::Tween tween{faded.opacity, to, duration};
    std::weak_ptr<FreezeOverlay> weak = weak_from_this();
    // Frames draw the steps; the timer ends the fade on time even when no frame comes (a window the desktop
    // does not draw gets no frame ticks).
    faded.fade_start.reset();
    faded.stop_ticks =
        faded.panel->each_frame([weak, serial, number, tween](std::chrono::nanoseconds frame_time) {
            auto self = weak.lock();
            Overlay* running = self ? self->overlay(serial) : nullptr;
            if (running == nullptr || running->fade != number) {
                return false;
            }
            if (!running->fade_start) {
                running->fade_start = frame_time;
            }
            const std::chrono::nanoseconds elapsed = frame_time - *running->fade_start;
            running->opacity = tween.at(elapsed);
            // One step of many: a step that fails is made good by the next, and by the last one, logged
            // below.
            log.if_failed(platform::LogLevel::debug, "draw a step of the fade",
                          running->panel->set_opacity(running->opacity));
            return elapsed < tween.duration;
        });
    faded.stop_timer = panels_.after(duration, [weak, serial, number, to, close_after] {
        auto self = weak.lock();
        Overlay* running = self ? self->overlay(serial) : nullptr;
        if (running == nullptr || running->fade != number) {
            return;
        }
        self->stop_fade(*running);
        running->opacity = to;
        log.if_failed(kWarning, "end the freeze overlay's fade", running->panel->set_opacity(to));
        if (close_after) {
            self->fade_done(serial, number);
        }
    });
}

void FreezeOverlay::stop_fade(Overlay& faded) {
    if (faded.stop_ticks) {
        std::exchange(faded.stop_ticks, nullptr)();
    }
    if (faded.stop_timer) {
        std::exchange(faded.stop_timer, nullptr)();
    }
}

void FreezeOverlay::fade_done(std::uint64_t serial, std::uint64_t number) {
    // A show during the fade-out keeps the window: its fade-in has taken over.
    if (showing_.load()) {
        return;
    }
    if (Overlay* faded = overlay(serial); faded != nullptr && faded->fade == number) {
        log.if_failed(kWarning, "close the freeze overlay", close());
    }
}

Result<void> FreezeOverlay::close() {
    if (!current_) {
        return {};
    }
    Overlay closing = std::move(*current_);
    current_.reset();
    stop_fade(closing);
    if (closing.panel) {
        log.if_failed(kWarning, "destroy the freeze overlay's panel", closing.panel->destroy());
    }
    // Destroying the panel may have taken its window along; a window that went some other way (the desktop
    // closed it) is gone already.
    if (app_.window(kFreezeLabel) != closing.window) {
        return {};
    }
    return closing.window->destroy();
}

}  // namespace tarvik::freeze

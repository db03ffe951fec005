#include "desktop/mascot/mascot.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/json/writer.hpp"
#include "platform/log/log.hpp"

namespace tarvik::mascot {

namespace {

constexpr platform::Log log("mascot");
constexpr auto kWarning = platform::LogLevel::warning;

std::string pair_json(const char* first_key, double first, const char* second_key, double second) {
    json::Writer out;
    out.begin_object().member(first_key, first).member(second_key, second).end_object();
    return std::move(out).finish().value_or("null");
}

bool same_pixels(double a, double b) {
    return std::lround(a) == std::lround(b);
}

}  // namespace

shell::WindowOptions mascot_window_options(const std::string& product_name) {
    shell::WindowOptions options =
        platform::panel_window_options(kMascotLabel, "mascot.html", product_name, "main");
    options.inner_size = {72, 30};
    return options;
}

Result<void> Mascot::set_up(const std::string& product_name) {
    auto window = app_.create_window(mascot_window_options(product_name));
    if (!window) {
        return fail(std::move(window.error()));
    }
    auto panel = panels_.make_panel(**window, platform::PanelStyle{});
    if (!panel) {
        return fail(std::move(panel.error()));
    }
    return {};
}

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

void Mascot::refresh_monitors(platform::Panel& panel, UpRect window, UpRect hit, bool dragging,
                              bool panel_open) {
    if (!monitors_) {
        log.if_failed(kWarning, "let clicks through the mascot",
                      panel.set_input_region(std::vector<platform::Frame>{}));
        monitors_.emplace();
        monitors_->stop_watching = panels_.watch_pointer(
            [self = std::weak_ptr<Mascot*>(self_)](const platform::PointerEvent& event) {
                if (auto mascot = self.lock()) {
                    (*mascot)->on_pointer(event);
                }
            });
    }
    monitors_->window = window;
    const auto pointer = panels_.pointer();
    const UpPoint at = pointer ? up_point(*pointer) : UpPoint{NAN, NAN};
    const std::optional<bool> changed = monitors_->hover.refresh(hit, dragging, panel_open, at);
    if (!changed && monitors_->hover.hovered()) {
        // Still over the mascot: the input region follows the moved or resized rectangle.
        log.if_failed(kWarning, "move the mascot's click area",
                      panel.set_input_region(std::vector<platform::Frame>{frame_within(window, hit)}));
    }
    show_hover(changed);
}

void Mascot::show_hover(std::optional<bool> changed) {
    if (!changed || !monitors_) {
        return;
    }
    if (std::shared_ptr<platform::Panel> panel = panels_.panel(kMascotLabel)) {
        std::vector<platform::Frame> region;
        if (*changed) {
            region.push_back(frame_within(monitors_->window, monitors_->hover.hit()));
        }
        log.if_failed(kWarning, "set the mascot's click area", panel->set_input_region(std::move(region)));
    }
    log.if_failed(kWarning, "tell the mascot of the hover",
                  app_.emit_to(kMascotLabel, "mascot://hover", *changed ? "true" : "false"));
}

void Mascot::on_pointer(const platform::PointerEvent& event) {
    if (!monitors_) {
        return;
    }
    const std::optional<PointerKind> kind = pointer_kind(event);
    if (!kind) {
        return;
    }
    const HoverState::Reaction reaction = monitors_->hover.on_event(*kind, up_point(event.at));
    show_hover(reaction.hover);
    if (reaction.outside) {
        log.if_failed(kWarning, "tell the mascot of a click outside",
                      app_.emit_to(kMascotLabel, "mascot://outside", "null"));
    }
}

void Mascot::remove_monitors() {
    if (!monitors_) {
        return;
    }
    Monitors removed = std::move(*monitors_);
    monitors_.reset();
    if (std::shared_ptr<platform::Panel> panel = panels_.panel(kMascotLabel)) {
        log.if_failed(kWarning, "let clicks through the mascot",
                      panel->set_input_region(std::vector<platform::Frame>{}));
    }
    log.if_failed(kWarning, "tell the mascot of the hover",
                  app_.emit_to(kMascotLabel, "mascot://hover", "false"));
    if (removed.stop_watching) {
        removed.stop_watching();
    }
}

std::optional<UpRect> Mascot::hit() const {
    if (!monitors_) {
        return std::nullopt;
    }
    return monitors_->hover.hit();
}

Result<void> Mascot::show(Anchor anchor, std::optional<Spot> spot) {
    ++shows_;
    ++folds_;
    slots_ = PanelSlots{};
    placed_.at = spot ? spot->at : std::nullopt;
    placed_.down = spot ? spot->down : std::nullopt;
    placed_.look = spot ? spot->look : Look::notch;
    placed_.drag.reset();
    placed_.geometry.reset();
    placed_.view.reset();
    placed_.panel_size = kNoPanel;
    placed_.anchor = anchor;
    auto view = place(kNoPanel, 0);
    if (!view) {
        return fail(std::move(view.error()));
    }
    placed_.view = *view;
    if (auto emitted = app_.emit_to(kMascotLabel, "mascot://placement", placement_json(*view)); !emitted) {
        return emitted;
    }
    // The desktop has no per-program activation policy to switch: a panel that never takes the focus is
    // already out of the way of the student's application.
    std::shared_ptr<platform::Panel> panel = panels_.panel(kMascotLabel);
    if (!panel) {
        return fail(platform::panel_not_found(kMascotLabel));
    }
    return panel->order_front();
}

Result<void> Mascot::hide() {
    const std::uint64_t generation = ++shows_;
    placed_.view.reset();
    placed_.drag.reset();
    remove_monitors();
    if (auto emitted = app_.emit_to(kMascotLabel, "mascot://leave", "null"); !emitted) {
        return emitted;
    }
    panels_.after(kTuckDelay, [this, self = std::weak_ptr<Mascot*>(self_), generation] {
        if (!self.lock() || shows_ != generation) {
            return;
        }
        if (std::shared_ptr<platform::Panel> panel = panels_.panel(kMascotLabel)) {
            log.if_failed(kWarning, "tuck the mascot away", panel->order_out());
        }
    });
    return {};
}

Result<std::string> Mascot::slide(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || placed_.look != Look::pill || !placed_.view ||
        !placed_.geometry) {
        return std::string("null");
    }
    if (!placed_.drag) {
        placed_.drag = island_position(*placed_.geometry, {placed_.at, placed_.down});
    }
    const Slide moved = slide_pill(*placed_.geometry, *placed_.drag, dx, dy);
    placed_.at = moved.at;
    placed_.down = moved.down;
    placed_.view->pill_x = moved.pill_x;
    placed_.view->pill_y = moved.pill_y;
    if (auto applied = apply_frame(placed_, moved.layout); !applied) {
        return fail(std::move(applied.error()));
    }
    return pair_json("x", moved.pill_x, "y", moved.pill_y);
}

Result<std::string> Mascot::slide_end() {
    std::optional<SlideEnd> end;
    placed_.drag.reset();
    if (placed_.geometry) {
        end = settle_spot(*placed_.geometry, {placed_.at, placed_.down});
    }
    if (monitors_) {
        monitors_->hover.set_dragging(false);
        const auto pointer = panels_.pointer();
        show_hover(monitors_->hover.update(pointer ? up_point(*pointer) : UpPoint{NAN, NAN}));
    }
    if (!end) {
        return fail("the island was never up");
    }
    return pair_json("at", end->at, "down", end->down);
}

Result<std::string> Mascot::placement() {
    return placed_.view ? placement_json(*placed_.view) : std::string("null");
}

PanelSlots Mascot::panel_slots() {
    return slots_;
}

Result<void> Mascot::panel_open(const PageSize& size) {
    ++folds_;
    const PanelSlot asked{size.max_height, size.code};
    PanelSlot applied = asked;
    slots_.requested = asked;
    if (placed_.anchor == Anchor::top && slots_.applied) {
        applied = {std::max(slots_.applied->height, asked.height),
                   std::max(slots_.applied->code, asked.code)};
    }
    slots_.applied = applied;
    auto placed = place(applied.code, applied.height);
    if (!placed) {
        return fail(std::move(placed.error()));
    }
    return {};
}

Result<void> Mascot::panel_fit(double body, const PageSize& size) {
    const double height = body > 0 && body < size.max_height ? body : size.max_height;
    const PanelSlot fitted{height, size.code};
    if (!slots_.requested) {
        return {};
    }
    PanelSlot applied = fitted;
    slots_.requested = fitted;
    if (placed_.anchor == Anchor::top && slots_.peak) {
        const double peak_height =
            std::isnan(fitted.height) ? slots_.peak->height : std::max(slots_.peak->height, fitted.height);
        applied = {peak_height, std::max(slots_.peak->code, fitted.code)};
    }
    slots_.peak = applied;
    slots_.applied = applied;
    const std::uint64_t generation = ++folds_;
    auto placed = place(applied.code, applied.height);
    if (!placed) {
        return fail(std::move(placed.error()));
    }
    if (applied != fitted) {
        panels_.after(kFitSettle, [this, self = std::weak_ptr<Mascot*>(self_), generation, fitted] {
            if (self.lock()) {
                settle_fit(generation, fitted);
            }
        });
    }
    return {};
}

void Mascot::settle_fit(std::uint64_t generation, PanelSlot fitted) {
    if (folds_ != generation) {
        return;
    }
    slots_.applied = fitted;
    slots_.peak = fitted;
    log.if_failed(kWarning, "fit the mascot to its panel", place(fitted.code, fitted.height));
}

Result<void> Mascot::panel_close() {
    const std::uint64_t generation = ++folds_;
    slots_.requested.reset();
    if (placed_.anchor == Anchor::top) {
        panels_.after(kCloseSettle, [this, self = std::weak_ptr<Mascot*>(self_), generation] {
            if (self.lock()) {
                settle_close(generation);
            }
        });
        return {};
    }
    slots_ = PanelSlots{};
    auto placed = place(kNoPanel, 0);
    if (!placed) {
        return fail(std::move(placed.error()));
    }
    return {};
}

void Mascot::settle_close(std::uint64_t generation) {
    if (folds_ != generation) {
        return;
    }
    const double former_height = slots_.applied ? slots_.applied->height : 0;
    slots_ = PanelSlots{};
    log.if_failed(kWarning, "fold the mascot's panel", place(kNoPanel, former_height));
}

}  // namespace tarvik::mascot

// The mascot window's set-up and the island's commands: show, hide, the pill's drag and the placement.
#include "desktop/mascot/mascot.hpp"

#include <cmath>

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

}  // namespace

shell::WindowOptions mascot_window_options(const std::string& product_name) {
    shell::WindowOptions options =
        platform::panel_window_options(kMascotLabel, "mascot.html", product_name, "main");
    options.inner_size = {72, 30};
    return options;
}

// The window comes first because the panel is made from it; show and hide later look that panel up
// by kMascotLabel.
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

Result<void> Mascot::show(Anchor anchor, std::optional<Spot> spot) {
    // Outdates a tuck still pending from hide and a settle still pending from the card panel;
    // either would otherwise act on the island just shown.
    ++shows_;
    ++folds_;
    // Nothing of the previous showing may reach place: the slots, the drag's start, the geometry
    // and the view are all dropped first. Without a spot the look is notch and both fractions are
    // empty.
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
    // The page gets its placement before the panel is ordered to the front, and a failed emit
    // returns with the panel not yet ordered.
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
    // The timer below keeps this number: if hide makes it 5 and a show within the 360 ms makes it
    // 6, the tuck finds 6 and leaves the panel up.
    const std::uint64_t generation = ++shows_;
    // From here placement answers null and slide moves nothing, though the panel itself stays up
    // until the tuck.
    placed_.view.reset();
    placed_.drag.reset();
    remove_monitors();
    if (auto emitted = app_.emit_to(kMascotLabel, "mascot://leave", "null"); !emitted) {
        return emitted;
    }
    panels_.after(kTuckDelay, [this, self = std::weak_ptr<Mascot*>(self_), generation] {
        // The weak pointer is tested before shows_, because reading a member through this is only
        // valid while the mascot lives.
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
    // The start is worked out from the stored fractions on the first step only; later steps use
    // the same one until slide_end, show or hide clears it.
    if (!placed_.drag) {
        placed_.drag = island_position(*placed_.geometry, {placed_.at, placed_.down});
    }
    const Slide moved = slide_pill(*placed_.geometry, *placed_.drag, dx, dy);
    // The new fractions are kept at each step, so slide_end settles the spot that the last step
    // reached.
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
        // The drag flag must fall before the update, which would otherwise still count as
        // hovering. An unknown pointer becomes a NaN point, and NaN fails every ordered
        // comparison.
        monitors_->hover.set_dragging(false);
        const auto pointer = panels_.pointer();
        show_hover(monitors_->hover.update(pointer ? up_point(*pointer) : UpPoint{NAN, NAN}));
    }
    // Tested last, so the drag and the hover are put right even when there is no geometry to
    // settle in.
    if (!end) {
        return fail("the island was never up");
    }
    return pair_json("at", end->at, "down", end->down);
}

Result<std::string> Mascot::placement() {
    return placed_.view ? placement_json(*placed_.view) : std::string("null");
}

}  // namespace tarvik::mascot

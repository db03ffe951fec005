// The mascot's click area: the panel takes pointer events only over the island or its open card panel, and a
// pointer watch tells the page of the hover and of presses outside.
#include "desktop/mascot/mascot.hpp"

#include <cmath>
#include <vector>

#include "platform/log/log.hpp"

namespace tarvik::mascot {

namespace {

constexpr platform::Log log("mascot");
constexpr auto kWarning = platform::LogLevel::warning;

}  // namespace

void Mascot::refresh_monitors(platform::Panel& panel, UpRect window, UpRect hit, bool dragging,
                              bool panel_open) {
    // The first call after a start or a removal sets up the watch; later calls only renew the
    // rectangles and flags. A new HoverState begins as not hovered, so the input region must begin
    // empty to agree with it: if the pointer is elsewhere, no change is reported and nothing below
    // would empty the region.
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
    // Stored before show_hover runs, which works out the click area from this window and the new
    // hit rectangle.
    monitors_->window = window;
    const auto pointer = panels_.pointer();
    const UpPoint at = pointer ? up_point(*pointer) : UpPoint{NAN, NAN};
    const std::optional<bool> changed = monitors_->hover.refresh(hit, dragging, panel_open, at);
    // A change is left to show_hover, which sets the region itself. No change without hovering
    // needs nothing, as the region is already empty.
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
    // Leaving the mascot sends an empty region, so clicks pass through again. A panel that is not
    // found skips only this step; the page is still told.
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
    // At most one of the two messages goes out for an event: a move can only change the hover, and
    // a press can only be outside.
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
    // Moved out and reset before the calls below, so on_pointer and show_hover already find no
    // monitors, while the local copy keeps the function that stops the watch. The reset is needed
    // because a moved-from optional still holds a value.
    Monitors removed = std::move(*monitors_);
    monitors_.reset();
    if (std::shared_ptr<platform::Panel> panel = panels_.panel(kMascotLabel)) {
        log.if_failed(kWarning, "let clicks through the mascot",
                      panel->set_input_region(std::vector<platform::Frame>{}));
    }
    // Sent whatever the last hover was, so the page may hear false twice in a row.
    log.if_failed(kWarning, "tell the mascot of the hover",
                  app_.emit_to(kMascotLabel, "mascot://hover", "false"));
    if (removed.stop_watching) {
        removed.stop_watching();
    }
}

// There is a rectangle only between the first refresh_monitors and remove_monitors.
std::optional<UpRect> Mascot::hit() const {
    if (!monitors_) {
        return std::nullopt;
    }
    return monitors_->hover.hit();
}

}  // namespace tarvik::mascot

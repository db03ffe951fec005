/*
 * Reduces raw pointer events to the kinds that matter to the mascot and keeps its hover flag. An
 * event goes through pointer_kind first and then to on_event, which reads the rectangle and flags
 * that refresh last stored. A hover answer is given only when the flag flips, so a caller that
 * drops one is not told again.
 */
#include "desktop/mascot/hover.hpp"

namespace tarvik::mascot {

std::optional<PointerKind> pointer_kind(const platform::PointerEvent& event) {
    constexpr int kLeft = 1;
    constexpr int kRight = 3;
    switch (event.kind) {
        case platform::PointerEvent::Kind::move:
            return PointerKind::move;
        case platform::PointerEvent::Kind::press:
            if (event.button == kLeft || event.button == kRight) {
                return PointerKind::down;
            }
            return std::nullopt;
        case platform::PointerEvent::Kind::release:
            if (event.button == kLeft) {
                return PointerKind::up;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> HoverState::refresh(UpRect hit, bool dragging, bool panel_open, UpPoint pointer) {
    hit_ = hit;
    dragging_ = dragging;
    panel_open_ = panel_open;
    return update(pointer);
}

std::optional<bool> HoverState::update(UpPoint pointer) {
    // A drag counts as hovering even when the pointer has left the rectangle.
    const bool now = dragging_ || hit_.contains(pointer.x, pointer.y);
    if (now == hovered_) {
        return std::nullopt;
    }
    hovered_ = now;
    return now;
}

HoverState::Reaction HoverState::on_event(PointerKind kind, UpPoint pointer) {
    switch (kind) {
        case PointerKind::move:
            return {update(pointer), false};
        case PointerKind::up:
            // The drag's end re-evaluates hovering once the page has told where the pill came to rest.
            dragging_ = false;
            return {};
        case PointerKind::down:
            // A press never changes the hover, and one made during a drag does not count as
            // outside.
            return {std::nullopt, panel_open_ && !dragging_ && !hit_.contains(pointer.x, pointer.y)};
    }
    return {};
}

}  // namespace tarvik::mascot

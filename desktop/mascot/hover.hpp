#pragma once
// Whether the pointer is over the mascot, and which pointer events matter to it. The panel takes pointer
// events only while the pointer is over its hit rectangle (or a drag of the pill is under way); a press
// outside an open card panel asks the page to fold it.

#include <optional>

#include "desktop/mascot/placement.hpp"
#include "platform/panels/panels.hpp"

namespace tarvik::mascot {

// What a pointer event is to the mascot: left and right presses are downs, a left release is an up, motion is
// a move; the middle button, wheel steps (X buttons 4 to 7) and the other buttons are nothing.
enum class PointerKind { move, down, up };
std::optional<PointerKind> pointer_kind(const platform::PointerEvent& event);

// A desktop point (y downwards) in up coordinates.
inline UpPoint up_point(platform::DesktopPoint point) {
    return {point.x, -point.y};
}

class HoverState {
  public:
    // A new hit rectangle and flags, then the hover update at the pointer. Answers the new hover state when
    // it changed.
    std::optional<bool> refresh(UpRect hit, bool dragging, bool panel_open, UpPoint pointer);

    // Re-evaluates hovering at the pointer; answers the new state when it changed.
    std::optional<bool> update(UpPoint pointer);

    struct Reaction {
        std::optional<bool> hover;  // the new hover state, when it changed
        bool outside = false;       // a press outside the open panel
    };
    Reaction on_event(PointerKind kind, UpPoint pointer);

    void set_dragging(bool on) { dragging_ = on; }
    [[nodiscard]] bool hovered() const { return hovered_; }
    [[nodiscard]] const UpRect& hit() const { return hit_; }

  private:
    UpRect hit_;
    bool dragging_ = false;
    bool panel_open_ = false;
    bool hovered_ = false;
};

}  // namespace tarvik::mascot

#pragma once
// Panels and screens: web-view windows turned into floating panels that stay above other windows on every
// desktop, never take the keyboard focus and let pointer events through outside their input region; image
// panels showing a snapshot of a web view; the screens, the pointer, timers and frame ticks on the main
// thread, and the desktop's reduce-motion setting.
//
// Coordinates are logical pixels of the whole desktop: origin at the top left of the desktop, y growing
// downwards (as GDK reports them). Every operation runs on the main thread unless it says otherwise.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/shell/window.hpp"

namespace tarvik::platform {

struct DesktopPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DesktopPoint&) const = default;
};

struct Frame {
    double x = 0;  // left
    double y = 0;  // top
    double width = 0;
    double height = 0;
    bool operator==(const Frame&) const = default;

    // Left and top edges inside, right and bottom edges outside.
    [[nodiscard]] bool contains(DesktopPoint point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
};

// One screen. A screen with a camera notch reports the height of the band beside the notch (`safe_top`) and
// the widths of the usable areas left and right of it; screens without one (every Linux screen) report zeros.
struct Screen {
    std::string name;
    Frame frame;
    Frame work_area;   // the frame without the desktop's own bars and docks
    double scale = 1;  // physical pixels per logical pixel
    double safe_top = 0;
    double top_left_width = 0;
    double top_right_width = 0;
    bool operator==(const Screen&) const = default;
};

// The screen that holds the largest part of `frame` (the first of equal ones); null when none overlaps.
const Screen* screen_holding(std::span<const Screen> screens, Frame frame);

// The first screen whose frame contains `point`; null when none does.
const Screen* screen_at(std::span<const Screen> screens, DesktopPoint point);

// Pointer events anywhere on the desktop, over any program's windows. `button` is the X button number (1
// left, 2 middle, 3 right, 4 to 7 wheel steps); 0 for moves.
struct PointerEvent {
    enum class Kind { move, press, release };
    Kind kind = Kind::move;
    int button = 0;
    DesktopPoint at;
    bool operator==(const PointerEvent&) const = default;
};

// Ends a timer, a frame tick or a pointer watch. Calling it again, or after a timer ran, does nothing.
using Cancel = std::function<void()>;

// The watchers of pointer events, for the services' own use: each told in the order they came, and a
// watcher may cancel itself or others while it is told.
class PointerWatchers {
  public:
    // The Cancel must not outlive the watchers.
    Cancel add(std::function<void(const PointerEvent&)> watcher);
    void tell(const PointerEvent& event);
    [[nodiscard]] std::size_t size() const { return watchers_.size(); }

  private:
    std::map<std::uint64_t, std::function<void(const PointerEvent&)>> watchers_;
    std::uint64_t next_id_ = 1;
};

// Pixels of an image: `width` x `height`, 4 bytes each, rows of `width * 4` bytes, premultiplied ARGB in the
// machine's byte order (Cairo's ARGB32).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// How a window behaves as a panel. The defaults are a floating panel's.
struct PanelStyle {
    bool keep_above = true;
    bool on_every_desktop = true;
    bool skip_taskbar = true;  // also left out of pagers and window switchers
    bool takes_focus = false;  // false: neither showing it nor clicking it takes the keyboard focus
};

class Panel {
  public:
    virtual ~Panel() = default;

    [[nodiscard]] virtual const std::string& label() const = 0;

    // Outer frame; sizes and positions are whole pixels on X11 and are rounded there.
    virtual Result<Frame> frame() = 0;
    virtual Result<void> set_frame(Frame frame) = 0;
    virtual Result<void> move_to(DesktopPoint top_left) = 0;

    // Shows the panel above other windows without activating it.
    virtual Result<void> order_front() = 0;
    virtual Result<void> order_out() = 0;
    virtual Result<bool> is_visible() = 0;

    // 0 (clear) to 1 (opaque); needs a compositing manager to show.
    virtual Result<void> set_opacity(double opacity) = 0;

    // Where pointer events reach the panel, in panel coordinates (origin at its top left); elsewhere they go
    // to whatever is below. None: the whole panel; an empty list: nowhere.
    virtual Result<void> set_input_region(std::optional<std::vector<Frame>> areas) = 0;

    // Calls `tick` once per frame the panel's frame clock draws (about 60 a second while the panel is shown),
    // with the frame time, until it answers false or the returned Cancel runs.
    virtual Cancel each_frame(std::function<bool(std::chrono::nanoseconds frame_time)> tick) = 0;

    // Destroys the panel and its window without a close request; the panel is forgotten by label.
    virtual Result<void> destroy() = 0;
};

// The options of a web-view window made to become a panel: hidden, transparent, undecorated, not resizable,
// above other windows on every desktop, out of the task bar, never focused, its page sharing the web process
// of the window labelled `shares_process_with`.
shell::WindowOptions panel_window_options(std::string label, std::string page, std::string title,
                                          std::string shares_process_with);

// The error of an operation on a label without a panel.
std::string panel_not_found(std::string_view label);

class Panels {
  public:
    virtual ~Panels() = default;

    // Turns the shell window into a panel with `style` and keeps it under the window's label, replacing any
    // panel kept under that label. The window keeps its web view, page, commands and events.
    virtual Result<std::shared_ptr<Panel>> make_panel(shell::Window& window, const PanelStyle& style) = 0;

    // A hidden panel showing `image` stretched over its whole frame (so a changing frame scales it), kept
    // under `label`.
    virtual Result<std::shared_ptr<Panel>> make_image_panel(const std::string& label, Frame frame,
                                                            Image image, const PanelStyle& style) = 0;

    // The panel kept under `label`, or null.
    virtual std::shared_ptr<Panel> panel(std::string_view label) = 0;

    // Draws what the shell window's web view shows now; `done` runs later on the main thread with the image
    // or an error.
    virtual void snapshot(shell::Window& window, std::function<void(Result<Image>)> done) = 0;

    // Every connected screen, the primary first.
    virtual std::vector<Screen> screens() = 0;

    // The pointer's position now.
    virtual Result<DesktopPoint> pointer() = 0;

    // Calls `on_event` on the main thread for every pointer move, press and release anywhere on the desktop
    // until the returned Cancel runs. Moves may be coalesced; between events the position is also polled, so
    // a move is reported even where the system sends no event for it.
    virtual Cancel watch_pointer(std::function<void(const PointerEvent&)> on_event) = 0;

    // Runs `task` on the main thread once `delay` has passed (from any thread), unless cancelled first.
    virtual Cancel after(std::chrono::nanoseconds delay, std::function<void()> task) = 0;

    // True when the student asked the desktop for fewer animations.
    virtual bool reduce_motion() = 0;
};

}  // namespace tarvik::platform

#pragma once
// Web-view windows: one GTK window holding one web view, both known by the window's label.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::shell {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;
};

// A screen as GDK reports it; positions and sizes in logical pixels, `scale_factor` physical pixels per
// logical.
struct Monitor {
    std::string name;
    Rect geometry;
    Rect work_area;
    int scale_factor = 1;
    bool operator==(const Monitor&) const = default;
};

struct WindowOptions {
    std::string label;
    std::string page;  // path under the asset origin, e.g. "index.html"
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;  // an RGBA visual and a clear page background (needs a compositing manager)
    bool always_on_top = false;
    bool resizable = true;
    bool skip_taskbar = false;
    bool focusable = true;  // false: the window never takes the keyboard focus (panels)
    bool visible_on_all_workspaces = false;
    std::optional<Point> position;  // outer position; none lets the window manager place it
    // The label of a window whose web process this window's page shares (saves a process per panel); empty
    // or unknown: a process of its own.
    std::string shares_process_with;
    // Scripts run in every page of the window at document start, before the page's own scripts, in this
    // order.
    std::vector<std::string> init_scripts;
};

// Every operation may be called from any thread: the shell carries it to the main thread (at once when called
// there) and waits for its answer. Never call one from a thread the main thread is waiting on. An operation
// on a window that has been destroyed fails with "the window is gone".
class Window {
  public:
    virtual ~Window() = default;

    [[nodiscard]] virtual const std::string& label() const = 0;

    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> focus() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<bool> is_minimized() = 0;
    virtual Result<void> unminimize() = 0;

    // Outer position and inner size, logical pixels.
    virtual Result<Point> position() = 0;
    virtual Result<void> set_position(Point position) = 0;
    virtual Result<Size> inner_size() = 0;
    virtual Result<void> set_inner_size(Size size) = 0;
    virtual Result<void> set_min_inner_size(std::optional<Size> size) = 0;
    // The frame as the window manager draws it (title bar and borders included), logical pixels; without a
    // frame it is the inner size. Setting it sizes the inner part so that the frame around it comes out so.
    virtual Result<Size> outer_size() = 0;
    virtual Result<void> set_outer_size(Size size) = 0;
    virtual Result<bool> is_fullscreen() = 0;
    virtual Result<void> leave_fullscreen() = 0;
    virtual Result<bool> is_maximized() = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<void> unmaximize() = 0;
    virtual Result<void> set_always_on_top(bool on) = 0;
    virtual Result<void> set_decorations(bool on) = 0;
    virtual Result<void> set_title(std::string title) = 0;
    // 0 (clear) to 1 (opaque); needs a compositing manager to show.
    virtual Result<void> set_opacity(double opacity) = 0;
    // The monitor that holds most of the window; "no monitor" when the display has none.
    virtual Result<Monitor> current_monitor() = 0;

    // Hands the window to the window manager to be moved with the pointer, from the mouse button that is held
    // on the window's page until it is let go. Fails with "no mouse button is held on the window" when there
    // is none (the button may have been let go before the page asked).
    virtual Result<void> start_dragging() = 0;

    // Destroys the window without a close request.
    virtual Result<void> destroy() = 0;
};

}  // namespace tarvik::shell

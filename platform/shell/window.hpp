#pragma once
// Web-view windows: one GTK window holding one web view, both known by the window's label.

#include <expected>
#include <optional>
#include <string>
#include <vector>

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

    virtual std::expected<void, std::string> show() = 0;
    virtual std::expected<void, std::string> hide() = 0;
    virtual std::expected<void, std::string> focus() = 0;
    virtual std::expected<bool, std::string> is_visible() = 0;
    virtual std::expected<bool, std::string> is_minimized() = 0;
    virtual std::expected<void, std::string> unminimize() = 0;

    // Outer position and inner size, logical pixels.
    virtual std::expected<Point, std::string> position() = 0;
    virtual std::expected<void, std::string> set_position(Point position) = 0;
    virtual std::expected<Size, std::string> inner_size() = 0;
    virtual std::expected<void, std::string> set_inner_size(Size size) = 0;
    virtual std::expected<void, std::string> set_min_inner_size(std::optional<Size> size) = 0;
    // The frame as the window manager draws it (title bar and borders included), logical pixels; without a
    // frame it is the inner size. Setting it sizes the inner part so that the frame around it comes out so.
    virtual std::expected<Size, std::string> outer_size() = 0;
    virtual std::expected<void, std::string> set_outer_size(Size size) = 0;
    virtual std::expected<bool, std::string> is_fullscreen() = 0;
    virtual std::expected<void, std::string> leave_fullscreen() = 0;
    virtual std::expected<bool, std::string> is_maximized() = 0;
    virtual std::expected<void, std::string> unmaximize() = 0;
    virtual std::expected<void, std::string> set_always_on_top(bool on) = 0;
    virtual std::expected<void, std::string> set_decorations(bool on) = 0;
    virtual std::expected<void, std::string> set_title(std::string title) = 0;
    // 0 (clear) to 1 (opaque); needs a compositing manager to show.
    virtual std::expected<void, std::string> set_opacity(double opacity) = 0;
    // The monitor that holds most of the window.
    virtual std::expected<Monitor, std::string> current_monitor() = 0;

    // Destroys the window without a close request.
    virtual std::expected<void, std::string> destroy() = 0;
};

}  // namespace tarvik::shell

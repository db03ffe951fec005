#include "platform/shell/shell_double.hpp"

#include <utility>

namespace tarvik::shell {

WindowDouble::WindowDouble(WindowOptions window_options)
    : options(std::move(window_options)), visible(options.visible), at(options.position.value_or(Point{})) {}

void WindowDouble::fail(const std::string& operation, std::string text) {
    if (text.empty()) {
        failures_.erase(operation);
    } else {
        failures_[operation] = std::move(text);
    }
}

Result<void> WindowDouble::enter(const std::string& operation) {
    calls.push_back(operation);
    if (destroyed) {
        return std::unexpected("the window is gone");
    }
    if (auto found = failures_.find(operation); found != failures_.end()) {
        return std::unexpected(found->second);
    }
    return {};
}

Result<void> WindowDouble::show() {
    return act("show", [this] { visible = true; });
}

Result<void> WindowDouble::hide() {
    return act("hide", [this] {
        visible = false;
        focused = false;
    });
}

Result<void> WindowDouble::focus() {
    return act("focus", [this] { focused = true; });
}

Result<bool> WindowDouble::is_visible() {
    return act("is_visible", [this] { return visible; });
}

Result<bool> WindowDouble::is_minimized() {
    return act("is_minimized", [this] { return minimized; });
}

Result<void> WindowDouble::unminimize() {
    return act("unminimize", [this] { minimized = false; });
}

Result<Point> WindowDouble::position() {
    return act("position", [this] { return at; });
}

Result<void> WindowDouble::set_position(Point position) {
    return act("set_position", [this, position] { at = position; });
}

Result<Size> WindowDouble::inner_size() {
    return act("inner_size", [this] { return options.inner_size; });
}

Result<void> WindowDouble::set_inner_size(Size size) {
    return act("set_inner_size", [this, size] { options.inner_size = size; });
}

Result<void> WindowDouble::set_min_inner_size(std::optional<Size> size) {
    return act("set_min_inner_size", [this, size] { options.min_inner_size = size; });
}

Size WindowDouble::decorations() const {
    return options.decorations ? frame : Size{0, 0};
}

Result<Size> WindowDouble::outer_size() {
    return act("outer_size", [this] {
        return Size{options.inner_size.width + decorations().width,
                    options.inner_size.height + decorations().height};
    });
}

Result<void> WindowDouble::set_outer_size(Size size) {
    return act("set_outer_size", [this, size] {
        options.inner_size = Size{size.width - decorations().width, size.height - decorations().height};
    });
}

Result<bool> WindowDouble::is_fullscreen() {
    return act("is_fullscreen", [this] { return fullscreen; });
}

Result<void> WindowDouble::leave_fullscreen() {
    return act("leave_fullscreen", [this] { fullscreen = false; });
}

Result<bool> WindowDouble::is_maximized() {
    return act("is_maximized", [this] { return maximized; });
}

Result<void> WindowDouble::maximize() {
    return act("maximize", [this] { maximized = true; });
}

Result<void> WindowDouble::unmaximize() {
    return act("unmaximize", [this] { maximized = false; });
}

Result<void> WindowDouble::set_always_on_top(bool on) {
    return act("set_always_on_top", [this, on] { options.always_on_top = on; });
}

Result<void> WindowDouble::set_decorations(bool on) {
    return act("set_decorations", [this, on] { options.decorations = on; });
}

Result<void> WindowDouble::set_title(std::string title) {
    return act("set_title", [this, &title] { options.title = std::move(title); });
}

Result<void> WindowDouble::set_opacity(double value) {
    return act("set_opacity", [this, value] { opacity = value; });
}

Result<Monitor> WindowDouble::current_monitor() {
    return act("current_monitor", [this] { return monitor; });
}

// The move itself belongs to the window manager; the call log shows that it was asked for.
Result<void> WindowDouble::start_dragging() {
    return act("start_dragging", [] {});
}

Result<void> WindowDouble::destroy() {
    return act("destroy", [this] { destroyed = true; });
}

ShellDouble::ShellDouble() : main_thread_(std::this_thread::get_id()) {}

std::shared_ptr<Window> ShellDouble::window(std::string_view label) {
    return window_double(label);
}

std::shared_ptr<WindowDouble> ShellDouble::window_double(std::string_view label) {
    auto found = windows_.find(label);
    return found && !found->destroyed ? found : nullptr;
}

Result<std::shared_ptr<Window>> ShellDouble::create_window(const WindowOptions& options) {
    if (window_double(options.label)) {
        return std::unexpected("a window labelled " + options.label + " exists");
    }
    auto made = std::make_shared<WindowDouble>(options);
    windows_.put(options.label, made);
    return made;
}

void ShellDouble::on_open_urls(std::function<void(std::span<const std::string>)> listener) {
    open_urls_listener_ = std::move(listener);
}

void ShellDouble::open_urls(std::vector<std::string> urls) {
    if (open_urls_listener_) {
        open_urls_listener_(urls);
    }
}

Result<void> ShellDouble::run_on_main(std::function<void()> task) {
    if (is_main_thread()) {
        task();
        return {};
    }
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(task));
    return {};
}

void ShellDouble::run_pending() {
    while (run_one_pending()) {
    }
}

bool ShellDouble::run_one_pending() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) {
            return false;
        }
        task = std::move(pending_.front());
        pending_.pop_front();
    }
    task();
    return true;
}

Result<void> ShellDouble::emit_to(std::string_view window_label, std::string_view event,
                                  std::string_view payload_json) {
    if (!window_double(window_label)) {
        return std::unexpected("no window labelled " + std::string(window_label));
    }
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(window_label), std::string(event), std::string(payload_json)});
    return {};
}

Result<void> ShellDouble::emit_all(std::string_view event, std::string_view payload_json) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::nullopt, std::string(event), std::string(payload_json)});
    return {};
}

std::vector<EmittedEvent> ShellDouble::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace tarvik::shell

#include "platform/shell/double/fake_app.hpp"

#include <utility>

namespace tarvik::shell {

FakeWindow::FakeWindow(WindowOptions window_options)
    : options(std::move(window_options)), visible(options.visible), at(options.position.value_or(Point{})) {}

void FakeWindow::fail(const std::string& operation, std::string text) {
    if (text.empty()) {
        failures_.erase(operation);
    } else {
        failures_[operation] = std::move(text);
    }
}

Result<void> FakeWindow::enter(const std::string& operation) {
    calls.push_back(operation);
    if (destroyed) {
        return std::unexpected("the window is gone");
    }
    if (auto found = failures_.find(operation); found != failures_.end()) {
        return std::unexpected(found->second);
    }
    return {};
}

Result<void> FakeWindow::show() {
    return act("show", [this] { visible = true; });
}

Result<void> FakeWindow::hide() {
    return act("hide", [this] {
        visible = false;
        focused = false;
    });
}

Result<void> FakeWindow::focus() {
    return act("focus", [this] { focused = true; });
}

Result<bool> FakeWindow::is_visible() {
    return act("is_visible", [this] { return visible; });
}

Result<bool> FakeWindow::is_minimized() {
    return act("is_minimized", [this] { return minimized; });
}

Result<void> FakeWindow::unminimize() {
    return act("unminimize", [this] { minimized = false; });
}

Result<Point> FakeWindow::position() {
    return act("position", [this] { return at; });
}

Result<void> FakeWindow::set_position(Point position) {
    return act("set_position", [this, position] { at = position; });
}

Result<Size> FakeWindow::inner_size() {
    return act("inner_size", [this] { return options.inner_size; });
}

Result<void> FakeWindow::set_inner_size(Size size) {
    return act("set_inner_size", [this, size] { options.inner_size = size; });
}

Result<void> FakeWindow::set_min_inner_size(std::optional<Size> size) {
    return act("set_min_inner_size", [this, size] { options.min_inner_size = size; });
}

Size FakeWindow::decorations() const {
    return options.decorations ? frame : Size{0, 0};
}

Result<Size> FakeWindow::outer_size() {
    return act("outer_size", [this] {
        return Size{options.inner_size.width + decorations().width,
                    options.inner_size.height + decorations().height};
    });
}

Result<void> FakeWindow::set_outer_size(Size size) {
    return act("set_outer_size", [this, size] {
        options.inner_size = Size{size.width - decorations().width, size.height - decorations().height};
    });
}

Result<bool> FakeWindow::is_fullscreen() {
    return act("is_fullscreen", [this] { return fullscreen; });
}

Result<void> FakeWindow::leave_fullscreen() {
    return act("leave_fullscreen", [this] { fullscreen = false; });
}

Result<bool> FakeWindow::is_maximized() {
    return act("is_maximized", [this] { return maximized; });
}

Result<void> FakeWindow::maximize() {
    return act("maximize", [this] { maximized = true; });
}

Result<void> FakeWindow::unmaximize() {
    return act("unmaximize", [this] { maximized = false; });
}

Result<void> FakeWindow::set_always_on_top(bool on) {
    return act("set_always_on_top", [this, on] { options.always_on_top = on; });
}

Result<void> FakeWindow::set_decorations(bool on) {
    return act("set_decorations", [this, on] { options.decorations = on; });
}

Result<void> FakeWindow::set_title(std::string title) {
    return act("set_title", [this, &title] { options.title = std::move(title); });
}

Result<void> FakeWindow::set_opacity(double value) {
    return act("set_opacity", [this, value] { opacity = value; });
}

Result<Monitor> FakeWindow::current_monitor() {
    return act("current_monitor", [this] { return monitor; });
}

// The move itself belongs to the window manager; the call log shows that it was asked for.
Result<void> FakeWindow::start_dragging() {
    return act("start_dragging", [] {});
}

Result<void> FakeWindow::destroy() {
    return act("destroy", [this] { destroyed = true; });
}

FakeApp::FakeApp() : main_thread_(std::this_thread::get_id()) {}

std::shared_ptr<Window> FakeApp::window(std::string_view label) {
    return fake_window(label);
}

std::shared_ptr<FakeWindow> FakeApp::fake_window(std::string_view label) {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end() || found->second->destroyed) {
        return nullptr;
    }
    return found->second;
}

Result<std::shared_ptr<Window>> FakeApp::create_window(const WindowOptions& options) {
    if (fake_window(options.label)) {
        return std::unexpected("a window labelled " + options.label + " exists");
    }
    auto made = std::make_shared<FakeWindow>(options);
    std::lock_guard lock(mutex_);
    windows_[options.label] = made;
    return made;
}

void FakeApp::on_open_urls(std::function<void(std::span<const std::string>)> listener) {
    open_urls_listener_ = std::move(listener);
}

void FakeApp::open_urls(std::vector<std::string> urls) {
    if (open_urls_listener_) {
        open_urls_listener_(urls);
    }
}

Result<void> FakeApp::run_on_main(std::function<void()> task) {
    if (is_main_thread()) {
        task();
        return {};
    }
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(task));
    return {};
}

void FakeApp::run_pending() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                return;
            }
            task = std::move(pending_.front());
            pending_.pop_front();
        }
        task();
    }
}

Result<void> FakeApp::emit_to(std::string_view window_label, std::string_view event,
                              std::string_view payload_json) {
    if (!fake_window(window_label)) {
        return std::unexpected("no window labelled " + std::string(window_label));
    }
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(window_label), std::string(event), std::string(payload_json)});
    return {};
}

Result<void> FakeApp::emit_all(std::string_view event, std::string_view payload_json) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::nullopt, std::string(event), std::string(payload_json)});
    return {};
}

std::vector<EmittedEvent> FakeApp::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace tarvik::shell

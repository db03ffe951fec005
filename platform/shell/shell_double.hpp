#pragma once
// In-memory shell for tests: windows with scripted failures and a call log, recorded events, and a main
// thread that is the thread which made the ShellDouble (tasks posted from other threads wait for
// run_pending()).

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window_registry.hpp"

namespace tarvik::shell {

class WindowDouble final : public Window {
  public:
    explicit WindowDouble(WindowOptions options);

    const std::string& label() const override { return options.label; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> focus() override;
    Result<bool> is_visible() override;
    Result<bool> is_minimized() override;
    Result<void> unminimize() override;
    Result<Point> position() override;
    Result<void> set_position(Point position) override;
    Result<Size> inner_size() override;
    Result<void> set_inner_size(Size size) override;
    Result<void> set_min_inner_size(std::optional<Size> size) override;
    Result<Size> outer_size() override;
    Result<void> set_outer_size(Size size) override;
    Result<bool> is_fullscreen() override;
    Result<void> leave_fullscreen() override;
    Result<bool> is_maximized() override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> set_always_on_top(bool on) override;
    Result<void> set_decorations(bool on) override;
    Result<void> set_title(std::string title) override;
    Result<void> set_opacity(double opacity) override;
    Result<Monitor> current_monitor() override;
    Result<void> start_dragging() override;
    Result<void> destroy() override;

    // The operation named (as in the call log, e.g. "show") fails with `text` until cleared.
    void fail(const std::string& operation, std::string text);

    // Test-visible state; a test may set it directly.
    WindowOptions options;
    bool visible;
    bool minimized = false;
    bool focused = false;
    bool destroyed = false;
    Point at;
    Size frame{0, 0};  // what the window manager's frame adds to the inner size while decorated
    bool fullscreen = false;
    bool maximized = false;
    double opacity = 1;
    std::vector<std::string> calls;  // every operation in order, failed ones included
    Monitor monitor{"fake", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1050}}, 1};

  private:
    Size decorations() const;
    Result<void> enter(const std::string& operation);
    // Logs the operation and, unless it fails, applies `change` and answers its result.
    template <class F>
    auto act(const std::string& operation, F change) -> Result<decltype(change())> {
        if (auto entered = enter(operation); !entered) {
            return std::unexpected(entered.error());
        }
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            return {};
        } else {
            return change();
        }
    }
    std::map<std::string, std::string> failures_;
};

struct EmittedEvent {
    std::optional<std::string> target;  // empty: to every window
    std::string name;
    std::string payload_json;
    bool operator==(const EmittedEvent&) const = default;
};

class ShellDouble final : public App {
  public:
    ShellDouble();

    std::shared_ptr<Window> window(std::string_view label) override;
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
    std::vector<Monitor> monitors() override { return screens; }
    void on_open_urls(std::function<void(std::span<const std::string>)> listener) override;
    void quit() override { quit_called = true; }

    Result<void> run_on_main(std::function<void()> task) override;
    bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

    Result<void> emit_to(std::string_view window_label, std::string_view event,
                         std::string_view payload_json) override;
    Result<void> emit_all(std::string_view event, std::string_view payload_json) override;

    // Runs the tasks other threads posted, in order; call on the test's thread.
    void run_pending();
    // Runs the oldest of them only, so that a test can stop between two steps; false when none was waiting.
    bool run_one_pending();
    // Hands URLs to the open-URLs listener, as the system would.
    void open_urls(std::vector<std::string> urls);
    // The typed window, or null.
    std::shared_ptr<WindowDouble> window_double(std::string_view label);
    std::vector<EmittedEvent> events() const;

    std::vector<Monitor> screens{{"fake", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1050}}, 1}};
    bool quit_called = false;

  private:
    const std::thread::id main_thread_;
    WindowRegistry<WindowDouble> windows_;
    mutable std::mutex mutex_;  // guards events_ and pending_
    std::vector<EmittedEvent> events_;
    std::deque<std::function<void()>> pending_;
    std::function<void(std::span<const std::string>)> open_urls_listener_;
};

}  // namespace tarvik::shell

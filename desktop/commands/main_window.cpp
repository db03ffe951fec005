#include "desktop/commands/main_window.hpp"

#include "platform/log/log.hpp"

namespace tarvik::commands {
namespace {
constexpr platform::Log log("windows");
}  // namespace

Result<void> show_main_window(shell::App& app) {
    auto window = app.window(kMainWindow);
    if (!window) {
        return std::unexpected("no main window");
    }
    auto minimized = window->is_minimized();
    if (!minimized) {
        return std::unexpected(minimized.error());
    }
    if (*minimized) {
        if (auto done = window->unminimize(); !done) {
            return done;
        }
    }
    if (auto done = window->show(); !done) {
        return done;
    }
    return window->focus();
}

Result<void> hide_main_window(shell::App& app) {
    auto window = app.window(kMainWindow);
    if (!window) {
        return std::unexpected("no main window");
    }
    return window->hide();
}

void on_main_window_event(shell::Window& window, shell::WindowEvent& event) {
    if (event.kind != shell::WindowEvent::Kind::close_requested || window.label() != kMainWindow) {
        return;
    }
    event.close_prevented = true;
    log.if_failed(platform::LogLevel::warning, "hide the main window", window.hide());
}

void on_second_instance(shell::App& app) {
    log.if_failed(platform::LogLevel::warning, "show the main window", show_main_window(app));
}

}  // namespace tarvik::commands

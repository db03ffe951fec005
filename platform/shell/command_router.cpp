#include "platform/shell/command_router.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/json/writer.hpp"

namespace tarvik::shell {
namespace {

void answer(Resolver& resolver, Result<void> done) {
    if (done) {
        resolver.resolve("null");
    } else {
        resolver.reject(std::move(done.error()));
    }
}

void answer(Resolver& resolver, Result<bool> flag) {
    if (flag) {
        resolver.resolve(*flag ? "true" : "false");
    } else {
        resolver.reject(std::move(flag.error()));
    }
}

// The title-bar double click: maximized windows go back to their size, the others are maximized.
Result<void> toggle_maximize(Window& window) {
    auto maximized = window.is_maximized();
    if (!maximized) {
        return std::unexpected(std::move(maximized.error()));
    }
    return *maximized ? window.unmaximize() : window.maximize();
}

}  // namespace

void CommandRouter::route(Invoke invoke) {
    const size_t dot = invoke.command.find('.');
    if (dot == std::string::npos) {
        if (!hooks_.invoke || !hooks_.invoke(app_, invoke)) {
            invoke.resolver.reject("command " + invoke.command + " not found");
        }
        return;
    }
    // "<plug-in>.<command>": the allow-list decides before anything runs.
    if (hooks_.check_plugin_command) {
        if (auto granted = hooks_.check_plugin_command(invoke.command, invoke.window_label,
                                                       invoke.local_origin, invoke.args_json);
            !granted) {
            return invoke.resolver.reject(granted.error());
        }
    }
    if (run_shell_command(invoke)) {
        return;
    }
    const std::string_view plugin_name = std::string_view(invoke.command).substr(0, dot);
    const std::string_view plugin_command = std::string_view(invoke.command).substr(dot + 1);
    for (const auto& plugin : plugins_) {
        if (plugin->name() == plugin_name && plugin->handle_command(plugin_command, invoke)) {
            return;
        }
    }
    // A name the allow-list grants is a command of the shell that this one does not have.
    if (hooks_.check_plugin_command) {
        return invoke.resolver.reject("`" + invoke.command + "` is not available on Linux");
    }
    invoke.resolver.reject("command " + invoke.command + " not found");
}

bool CommandRouter::run_shell_command(Invoke& invoke) {
    const std::string& command = invoke.command;
    if (command == "event.listen" || command == "event.unlisten") {
        auto listener = read_listen_args(invoke.args_json);
        if (!listener) {
            invoke.resolver.reject(std::move(listener.error()));
        } else {
            if (command == "event.listen") {
                listeners_.listen(invoke.window_label, *listener);
            } else {
                listeners_.unlisten(invoke.window_label, *listener);
            }
            invoke.resolver.resolve("null");
        }
        return true;
    }
    if (command == "event.emit" || command == "event.emit_to") {
        auto emit = read_emit_args(invoke.args_json, command == "event.emit_to");
        if (!emit) {
            invoke.resolver.reject(std::move(emit.error()));
            return true;
        }
        auto sent = emit->target ? app_.emit_to(*emit->target, emit->event, emit->payload_json)
                                 : app_.emit_all(emit->event, emit->payload_json);
        answer(invoke.resolver, std::move(sent));
        return true;
    }
    if (command == "app.version") {
        invoke.resolver.resolve(json::quote(version_));
        return true;
    }
    if (command == "window.is_visible" || command == "window.is_maximized" ||
        command == "window.start_dragging" || command == "window.toggle_maximize") {
        std::shared_ptr<Window> caller = app_.window(invoke.window_label);
        if (!caller) {
            invoke.resolver.reject("no window");
        } else if (command == "window.is_visible") {
            answer(invoke.resolver, caller->is_visible());
        } else if (command == "window.is_maximized") {
            answer(invoke.resolver, caller->is_maximized());
        } else if (command == "window.start_dragging") {
            answer(invoke.resolver, caller->start_dragging());
        } else {
            answer(invoke.resolver, toggle_maximize(*caller));
        }
        return true;
    }
    return false;
}

}  // namespace tarvik::shell

#pragma once
// Building and running the shell: what the program hands it before the main loop starts.
//
// What a page sees. Only pages of "<asset_scheme>://localhost/" get the key and reach IPC.
// - window.__TARVIK__ = {key, label}, set before the page's own scripts: the launch's key and the
//   window's label.
// - window.webkit.messageHandlers.tarvik.postMessage({cmd, args, key}) returns a Promise. It resolves
//   with the command's JSON result (null for a command without one) or rejects with an Error whose
//   message is the error text. Names without a "." are the program's commands (ShellHooks::invoke).
//   "<plug-in>.<command>" names are the shell's own (event.listen, event.unlisten, event.emit,
//   event.emit_to, window.is_visible, window.is_maximized, window.start_dragging, window.toggle_maximize,
//   app.version) and the
//   plug-ins', each checked by ShellHooks::check_plugin_command first; a granted name that neither has
//   rejects with "`<name>` is not available on Linux".
// - Native events arrive as window.__tarvik_event(name, payload), the payload as a parsed value, and
//   only for the event names the page listens to through event.listen.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/assets.hpp"
#include "platform/shell/invoke.hpp"
#include "platform/shell/plugin.hpp"
#include "platform/shell/window.hpp"

namespace tarvik::shell {

struct WindowEvent {
    enum class Kind { close_requested };
    Kind kind = Kind::close_requested;
    // Set by the window-event hook to keep the window alive after a close request.
    bool close_prevented = false;
};

// Decides whether a page may call a shell or plug-in command ("<plug-in>.<command>", e.g. "event.emit"); the
// error text is what the page's call rejects with. `local_origin` tells whether the calling page came from
// the program's own asset origin; `args_json` is the command's argument object.
using PluginCommandCheck = std::function<Result<void>(std::string_view command, std::string_view window_label,
                                                      bool local_origin, std::string_view args_json)>;

struct ShellConfig {
    std::string application_id;  // the single-instance name on the session bus, e.g. "app.tarvik.desktop"
    std::string application_name;
    std::string version;  // "major.minor.patch"
    std::string
        asset_scheme;  // pages load from "<asset_scheme>://localhost/"; the only origin that reaches IPC
    std::string content_security_policy;  // sent with every HTML page
    std::shared_ptr<const AssetSource> assets;
    std::vector<WindowOptions> windows;   // created when the loop is ready, before the setup hook
    std::vector<std::uint8_t> icon_rgba;  // default window icon, `icon_size` RGBA pixels
    Size icon_size;
    // Test builds only: lets WebDriver drive the first configured window.
    bool allow_automation = false;
    // Test builds only: print "tarvik: <label> page loaded" on standard output each time a window's page
    // finishes loading ("tarvik: main page loaded" for the main window; benchmarks wait for them).
    bool report_loads = false;
};

// Every hook runs on the main thread.
struct ShellHooks {
    // Once, after the configured windows exist. An error ends the program with "Failed to setup app: " and
    // it.
    std::function<Result<void>(App&)> setup;
    std::function<void(Window&, WindowEvent&)> window_event;
    // Every command without a "." in its name (the program's own). Return false for an unknown name, leaving
    // the invoke untouched; the shell then rejects it with "command <name> not found".
    std::function<bool(App&, Invoke&)> invoke;
    // A later start of the program handed its launch to this one; that start's arguments are not passed on.
    std::function<void(App&)> second_instance;
    // The application's "quit" action was activated: by a later start with --quit (a desktop entry's Quit
    // action runs that) or over D-Bus. Without the hook the main loop ends at once.
    std::function<void(App&)> quit_requested;
    PluginCommandCheck check_plugin_command;
};

}  // namespace tarvik::shell

#pragma once
// Sets the bodies of the app commands (desktop/commands/app_commands.hpp) that this build has. Each subsystem
// that builds bodies connects them here; a slot left empty answers that its command is not available in this
// build.

#include <memory>
#include <string>

#include "desktop/commands/dispatcher.hpp"
#include "desktop/mascot/mascot.hpp"
#include "desktop/quit_flow.hpp"
#include "platform/login_item/login_item.hpp"
#include "platform/panels/panels.hpp"
#include "platform/shell/app.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tarvik::desktop {

struct ProgramCommands {
    commands::CommandBodies bodies;
    // The lecture keys' handler, for the global-shortcut plug-in; main thread.
    platform::ShortcutHandler on_lecture_key;
    // Quitting, which a lecture's stop comes before; app_quit uses it too.
    std::shared_ptr<QuitFlow> quit;
};

// The native panels, made by the setup hook; they live as long as the process.
struct NativePanels {
    platform::Panels& service;
    std::shared_ptr<mascot::Mascot> mascot;  // set up; null in a test run without it
    std::string product_name;                // the title of the panels' windows
};

// Main thread, once, from the setup hook. `identifier` is the program's identifier (the credential store's
// service name); `login_item` is the login-item plug-in's; `shortcuts` is the global-shortcut plug-in, which
// lives as long as the process.
ProgramCommands connect_command_bodies(shell::App& app, const std::string& identifier,
                                       std::shared_ptr<platform::LoginItem> login_item,
                                       platform::GlobalShortcuts& shortcuts, const NativePanels& panels);

}  // namespace tarvik::desktop

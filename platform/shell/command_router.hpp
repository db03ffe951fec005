// Where a page's command goes, decided without GTK: a name without "." to the program's invoke hook; a
// "<plug-in>.<command>" past the allow-list check to the shell's own commands (events, the calling window's
// visibility, drag and maximize, app.version; see shell_commands.hpp) or to the plug-in of that name. A name
// the allow-list grants that neither has is answered "`<name>` is not available on Linux"; anything else is
// rejected with "command <name> not found".
//
// Threads: main thread only, like the hooks and plug-ins it calls.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/invoke.hpp"
#include "platform/shell/plugin.hpp"
#include "platform/shell/shell.hpp"
#include "platform/shell/shell_commands.hpp"

namespace tarvik::shell {

class CommandRouter {
  public:
    // Every reference must outlive the router; the backend owns them all.
    // `version` is the program's version text, the answer of "app.version".
    CommandRouter(App& app, const ShellHooks& hooks, const std::vector<std::unique_ptr<Plugin>>& plugins,
                  EventListeners& listeners, std::string version)
        : app_(app), hooks_(hooks), plugins_(plugins), listeners_(listeners), version_(std::move(version)) {}

    void route(Invoke invoke);

  private:
    bool run_shell_command(Invoke& invoke);

    App& app_;
    const ShellHooks& hooks_;
    const std::vector<std::unique_ptr<Plugin>>& plugins_;
    EventListeners& listeners_;
    std::string version_;
};

}  // namespace tarvik::shell

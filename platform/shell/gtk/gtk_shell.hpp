#pragma once
// The GTK 3 + WebKitGTK 4.1 shell.

#include <memory>
#include <vector>

#include "../plugin.hpp"
#include "../shell.hpp"

namespace tarvik::shell {

// Builds the application and runs its main loop on the calling thread, which becomes the main thread; returns
// the loop's exit status. A later start of the same program (same application id on the session bus) hands
// its launch, and any URLs among its arguments, to the running one and returns 0 without creating a window.
// Plug-ins are set up in the order given.
int run_gtk_shell(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins,
                  int argc, char** argv);

}  // namespace tarvik::shell

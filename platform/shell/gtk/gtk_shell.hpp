#pragma once
// The GTK 3 + WebKitGTK 4.1 shell.

#include <memory>
#include <vector>

#include "platform/shell/plugin.hpp"
#include "platform/shell/shell.hpp"

using GtkWindow = struct _GtkWindow;
using WebKitWebView = struct _WebKitWebView;

namespace tarvik::shell {

// Builds the application and runs its main loop on the calling thread, which becomes the main thread; returns
// the loop's exit status. A later start of the same program (same application id on the session bus) hands
// its launch, and any URLs among its arguments, to the running one and returns 0 without creating a window.
// Plug-ins are set up in the order given.
// The GTK window and web view behind a window of this shell, for platform code that needs more than the
// Window interface offers (panels: X input shapes, window types). Main thread only; null once the window is
// destroyed.
GtkWindow* native_window(Window& window);
WebKitWebView* native_web_view(Window& window);

int run_gtk_shell(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins,
                  int argc, char** argv);

}  // namespace tarvik::shell

#pragma once
// Panels on GTK 3 and X11: panels are GTK windows with a window-manager hint of a utility window, kept above,
// on every desktop, out of the task bar and pager, never accepting the focus; input regions are X input
// shapes; pointer events come from XInput2 raw events on the root window plus a poll of the pointer;
// timers and frame ticks run on the GLib main loop and GDK's frame clock.

#include <memory>

#include "platform/panels/panels.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::platform {

// Main thread, once the shell's main loop has started; `app` is the GTK shell's and outlives the panels.
std::unique_ptr<Panels> make_gtk_panels(shell::App& app);

}  // namespace tarvik::platform

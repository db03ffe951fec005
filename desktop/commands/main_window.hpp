#pragma once
// The main window is never closed while the program runs: a close request hides it, and the web UI, a deep
// link or a later start of the program bring it forward again.

#include <expected>
#include <string>

#include "platform/base/result/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/shell.hpp"

namespace tarvik::commands {

inline constexpr const char* kMainWindow = "main";

// Unminimises (when minimised), shows and focuses the main window. Errors: "no main window", or the failing
// window operation's own text (later steps are then skipped). Any thread; takes no lock.
Result<void> show_main_window(shell::App& app);

// Hides the main window without closing it. Errors as above. Any thread; takes no lock.
Result<void> hide_main_window(shell::App& app);

// The shell's window-event hook: a close request of the main window is turned into a hide. Main thread.
void on_main_window_event(shell::Window& window, shell::WindowEvent& event);

// A later start of the program: brings the main window forward; its arguments are not read. Any thread.
void on_second_instance(shell::App& app);

}  // namespace tarvik::commands

#pragma once
// The application handle: windows by label, monitors, events and main-thread dispatch. One per program, alive
// until the process ends; commands, hooks and plug-ins receive a reference to it.

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/shell/event_emitter.hpp"
#include "platform/shell/main_thread.hpp"
#include "platform/shell/window.hpp"

namespace tarvik::shell {

class App : public EventEmitter, public MainThread {
  public:
    // The window with that label, or null. Any thread may call.
    virtual std::shared_ptr<Window> window(std::string_view label) = 0;

    // Creates a window and starts loading its page. Main thread only; fails when the label is taken.
    virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) = 0;

    // Every connected screen, the primary first. Main thread only.
    virtual std::vector<Monitor> monitors() = 0;

    // Links with the program's scheme that the system hands to the running program: every later batch goes to
    // `listener` on the main thread, as the URL texts it was given. Batches that arrive before a listener is
    // set are dropped. Main thread only.
    virtual void on_open_urls(std::function<void(std::span<const std::string> urls)> listener) = 0;

    // Ends the main loop. Any thread may call.
    virtual void quit() = 0;
};

}  // namespace tarvik::shell

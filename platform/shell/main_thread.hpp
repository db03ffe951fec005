#pragma once
// Carrying work onto the shell's main thread (the thread that runs the GLib main loop and every GTK call).

#include <expected>
#include <functional>
#include <string>

#include "platform/base/result/result.hpp"

namespace tarvik::shell {

class MainThread {
  public:
    virtual ~MainThread() = default;

    // Runs `task` on the main thread. Called on the main thread it runs at once, before this returns; called
    // from any other thread it is queued behind the work already posted from that thread and runs in order.
    // Fails only when the main loop has ended (the task is then dropped unrun). Any thread may call; hold no
    // lock that the task takes.
    virtual Result<void> run_on_main(std::function<void()> task) = 0;

    // True on the thread that runs the main loop. Any thread may call.
    [[nodiscard]] virtual bool is_main_thread() const = 0;
};

}  // namespace tarvik::shell

#pragma once
// Carrying work onto the shell's main thread (the thread that runs the GLib main loop and every GTK call).

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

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

// Runs `task` on the main thread and waits for its answer (at once when called there). Fails with the
// dispatch's error, or when the main loop ended before the task ran. Never call it from a thread that the
// main thread may be waiting on.
template <class T>
Result<T> call_on_main(MainThread& main, std::function<Result<T>()> task) {
    if (main.is_main_thread()) {
        return task();
    }
    // A task dropped unrun breaks the promise, which ends the wait.
    auto answer = std::make_shared<std::promise<Result<T>>>();
    std::future<Result<T>> answered = answer->get_future();
    auto posted = main.run_on_main([answer, task = std::move(task)] { answer->set_value(task()); });
    if (!posted) {
        return std::unexpected(std::move(posted.error()));
    }
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return std::unexpected("the main loop has ended");
    }
}

}  // namespace tarvik::shell

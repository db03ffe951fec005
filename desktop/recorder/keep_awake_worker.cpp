#include "desktop/recorder/keep_awake_worker.hpp"

namespace tarvik::recorder {

KeepAwakeWorker start_keep_awake(const RecorderApp& app) {
    auto [ready_sender, ready] = platform::make_channel<std::monostate>();
    auto [stop_sender, stop] = platform::make_channel<std::monostate>();
    auto thread = app.start_thread(
        "tv-keep-awake",
        [keep_awake = app.keep_awake, ready_sender = std::move(ready_sender),
         stop = std::make_shared<platform::Receiver<std::monostate>>(std::move(stop))]() mutable {
            auto hold = keep_awake->hold(kKeepAwakeReason);
            // False when the starter stopped waiting, which is all this says.
            (void)ready_sender.send(std::monostate{});
            // Nothing is ever sent: the worker's owner releases its sender to stop.
            while (stop->receive()) {
            }
        });
    KeepAwakeWorker worker;
    worker.stop.emplace(std::move(stop_sender));
    if (thread) {
        // The ready message, or the end of a thread that died before sending it.
        (void)ready.receive();
        worker.thread.emplace(std::move(*thread));
    }
    return worker;
}

void join_worker(KeepAwakeWorker& worker) {
    worker.stop.reset();
    if (worker.thread) {
        if (worker.thread->joinable()) {
            worker.thread->join();
        }
        worker.thread.reset();
    }
}

}  // namespace tarvik::recorder

// Keeps the computer awake for a lecture: thread "tv-keep-awake" takes the system's hold, reports that it
// holds it, and keeps it until its stop sender is released.
//
// Threads: start_keep_awake blocks until the hold is taken (the backend bounds that). join_worker blocks
// until the thread has let the hold go; call it from one thread at a time.
#pragma once

#include <optional>
#include <thread>
#include <variant>

#include "desktop/recorder/recorder_app.hpp"
#include "platform/base/channel/channel.hpp"

namespace tarvik::recorder {

inline constexpr const char* kKeepAwakeReason = "Tarvik is recording a lecture";

struct KeepAwakeWorker {
    std::optional<platform::Sender<std::monostate>> stop;  // releasing it is the stop signal
    std::optional<std::thread> thread;                     // absent when the thread could not start
};

// A lecture goes on without keep-awake when its thread cannot be started.
KeepAwakeWorker start_keep_awake(const RecorderApp& app);

// Ends the hold and joins the thread; a second call does nothing.
void join_worker(KeepAwakeWorker& worker);

}  // namespace tarvik::recorder

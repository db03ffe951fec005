// The student's requests during a live lecture: each puts one client message on the live session's command
// channel. The slot check and the send happen under one hold of AppState's lock; the send only appends to an
// unbounded queue, so the lock is never held across a wait.
//
// Threads: any thread; the program calls them on the main thread. None of them changes AppState.
#pragma once

#include <cstdint>

#include "desktop/recorder/recorder_app.hpp"
#include "transport/protocol/client_message.hpp"

namespace tarvik::recorder {

inline constexpr std::string_view kNoLecture = "no lecture is recording";

// Sends `message` to the live lecture. "capture state is poisoned"; "no lecture is recording" while idle or
// starting, or once the session task has ended; "the recorder has shut down" once the state is gone.
Result<void> send_live_request(const RecorderApp& app, protocol::ClientMessage message);

// As send_live_request, for a catch-up of the last `window_min` minutes. Windows other than 2, 5 and 10 are
// refused with "no {n}-minute catch-up" before the lecture is looked at.
Result<void> request_catch_up(const RecorderApp& app, std::uint8_t window_min);

// The assist request of the command and of the assist key: after a successful send every window hears
// "assist://asked" (payload null).
Result<void> request_assist(const RecorderApp& app);

}  // namespace tarvik::recorder

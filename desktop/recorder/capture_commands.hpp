// The bodies of the two commands that begin and end a live lecture. capture_start claims the capture slot,
// starts the recorder off the main thread and installs the session on the main thread; capture_stop releases
// the slot and hands a live session to the ordered stop. Both report "capture://state" ("starting", "error",
// "stopping"); the recorder reports the rest.
//
// Threads: capture_start blocks for the whole start and must run off the main thread (an asynchronous
// command's task); capture_stop runs on the main thread. Neither holds AppState's lock while it waits or
// emits.
#pragma once

#include <chrono>

#include "desktop/recorder/capture_options.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/recorder_status.hpp"

namespace tarvik::recorder {

// "capture state is poisoned", "already recording", the recorder's start error, the main thread's post error,
// "channel closed" when the install step gave no answer, or "the recorder has shut down" once the bundle's
// state is gone.
Result<void> capture_start(const RecorderApp& app, const CaptureOptions& options);

// "capture state is poisoned" or "the recorder has shut down"; otherwise succeeds, also when no lecture runs.
Result<void> capture_stop(const RecorderApp& app);

// Whether a lecture is starting or recording (a stopping one is neither). Any thread.
bool lecture_running(const RecorderApp& app);

// Waits until the session of every lecture started so far is over (its last audio and its stop sent, the
// service's end received or the connection gone), at most `bound`; false when the bound ran out. Never on the
// main thread: the end of a session passes through it.
bool wait_for_lectures_over(const RecorderApp& app, std::chrono::milliseconds bound);

// The "capture://state" payload for the capture as it stands, with the lecture's id while one holds the slot:
// a page that loads during a lecture (after its web process was lost, say) learns of it from this. Idle when
// no lecture runs. Main thread; "capture state is poisoned" or "the recorder has shut down" otherwise.
Result<CaptureStatePayload> capture_state(const RecorderApp& app);

}  // namespace tarvik::recorder

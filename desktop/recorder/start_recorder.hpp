// Starts one lecture from the options of capture_start: keep-awake, status and sinks, the tap helper or the
// lecture microphone, the encoder and mixer, the session transport, the pipeline thread, the events task and
// last the lecture keys. A step that fails releases everything made so far, in order, and returns its text.
//
// Threads: blocking; runs on a blocking-pool thread (never the main thread). It waits for the keep-awake
// hold, at most kHelperStartWait for the helper's first report, for the microphone's open and for the
// shortcut registrations. It holds no lock across steps.
#pragma once

#include <functional>

#include "desktop/recorder/capture_options.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/recorder_session.hpp"

namespace tarvik::recorder {

// The end-of-session callback: called at most once, when the service has ended the lecture; released
// uncalled when the start fails.
using OnEnd = std::function<void()>;

Result<RecorderSession> start_recorder(const RecorderApp& app, const CaptureOptions& options, OnEnd on_end);

}  // namespace tarvik::recorder

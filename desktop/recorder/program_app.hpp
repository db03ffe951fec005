// The lecture's services as the desktop program has them: the shell's events and main thread, the global-
// shortcut plug-in, the process spawner, logind's keep-awake, PulseAudio, and one asynchronous runtime for
// the session and events tasks that lives until the process ends.
//
// Threads: make it once, on the main thread, while the shell sets up.
#pragma once

#include <memory>

#include "desktop/recorder/recorder_app.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::recorder {

// `app` and `shortcuts` live as long as the process; the bundle does not own them. The returned handle owns
// the bundle's command-layer state (and with it a live lecture).
std::shared_ptr<RecorderApp> make_program_recorder_app(shell::App& app, platform::GlobalShortcuts& shortcuts);

}  // namespace tarvik::recorder

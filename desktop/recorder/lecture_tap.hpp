// The computer's sound of a video-call lecture: the tap helper that records it, started again whenever it
// ends while the lecture goes on. The first restart is immediate; a helper that ends again before it
// delivered sound is tried again after the waits of a microphone's reopen (100 ms to 2 s, then 5 s doubling
// up to 30 s). The lecture sink shows the loss and the return in "capture://state"; the return is also a
// notice, and the log says how long the restart took (from the last sound of one helper to the first of the
// next). The pipeline's clock pads the gap with silence, so the audio after it keeps its place on the
// lecture's timeline.
//
// Threads: a thread "tv-tap-watch" waits for the helper's end and starts the next one; the readers call in
// from the spawner's threads. stop() may be called from any thread but the watch thread, and joins it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "audio-capture/capture_events.hpp"
#include "audio-capture/capture_thread.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/tap_helper.hpp"
#include "platform/process/process_spawner.hpp"

namespace tarvik::recorder {

class LectureTap : public std::enable_shared_from_this<LectureTap> {
  public:
    // `command` is the helper's full command line; only the waits of `waits` are used.
    static std::shared_ptr<LectureTap> create(RecorderApp app,
                                              std::shared_ptr<capture::CaptureEventSink> sink,
                                              platform::ProcessCommand command,
                                              capture::ReopenSchedule waits = {});
    ~LectureTap();
    LectureTap(const LectureTap&) = delete;
    LectureTap& operator=(const LectureTap&) = delete;

    // Spawns the first helper, whose first report goes to `slot` (the start's wait).
    Result<void> spawn_first(std::shared_ptr<HelperStartSlot> slot);
    // The start kept the helper: from here on an end is followed by a restart. False (with a log line) when
    // the watch thread cannot be had; the helper then runs without restarts.
    bool keep();
    // Closes the running helper's input (its stop signal) and ends the restarts. Safe to call twice.
    void stop();

  private:
    LectureTap(RecorderApp app, std::shared_ptr<capture::CaptureEventSink> sink,
               platform::ProcessCommand command, capture::ReopenSchedule waits);

    Result<void> spawn(std::shared_ptr<HelperStartSlot> slot, bool restarted);
    void helper_heard(std::uint64_t generation);
    void helper_ended(std::uint64_t generation, const std::string& exit,
                      std::optional<HelperLife::Instant> last_samples);
    void watch();
    std::chrono::milliseconds next_wait();

    RecorderApp app_;
    std::shared_ptr<capture::CaptureEventSink> sink_;
    platform::ProcessCommand command_;
    capture::ReopenSchedule waits_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<platform::ChildHandle> child_;
    std::uint64_t generation_ = 0;  // of the running helper; a reader of an older one is not heard
    bool ended_ = false;            // the running helper ended and no restart was made since
    bool stopping_ = false;
    std::size_t failed_restarts_ = 0;  // since the sound was last lost
    std::chrono::milliseconds slow_wait_{0};
    std::optional<std::chrono::steady_clock::time_point> lost_since_;
    std::thread watcher_;
};

}  // namespace tarvik::recorder

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "audio-capture/mono_resampler.hpp"
#include "audio-tap/command_line.hpp"
#include "audio-tap/stop_sources.hpp"
#include "audio-tap/tap_backend.hpp"
#include "audio-tap/tap_events.hpp"

namespace tarvik::tap {

// The helper program over a tap backend: set-up (each failure reported by one "error" event and exit status
// 1), the conversion of every input cycle to PCM16 on the output descriptor with "level" events, the wait for
// a stop source and the orderly stop ("stopped", exit status 0). When the time limit fires, the cycle then
// under way or the next one (within `limit_grace`) is still converted, so that the output holds the audio up
// to the limit and a one-second run reports a level. A device that fails while running (the audio server went
// away) is reported by an "error" event and stops the helper in order, with exit status 1: the desktop
// program starts no new helper for a lecture, so an orderly end tells it the computer's sound is lost. A stop
// never waits for the output's reader: audio it has not taken by then is dropped.
//
// Thread rules: `run` on the main thread. The backend calls the sink side (`on_audio`, `on_device_failed`) on
// its delivery thread; that thread alone writes the output and updates the meter until the device is stopped.
class TapHelper final : TapSink {
  public:
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds limit_grace{250};

    TapHelper(TapOptions options, TapBackend& backend, EventLog& events, StopSources& stop_sources,
              int output_fd, MonotonicClock now = std::chrono::steady_clock::now);
    ~TapHelper();
    TapHelper(const TapHelper&) = delete;
    TapHelper& operator=(const TapHelper&) = delete;

    // Sets up, runs until a stop source fires, stops; returns the exit status. Call once.
    int run();

  private:
    // Samples written to the output and their peak, for "level" and "stopped".
    struct Meter {
        std::int64_t frames = 0;
        float peak = 0;  // largest |sample| / 32768 since the last "level"
        std::chrono::steady_clock::time_point last_report;
    };

    void on_audio(std::span<const std::byte> samples) override;
    void on_device_failed(std::string_view message) override;
    void convert_cycle(std::span<const std::byte> samples, std::chrono::steady_clock::time_point now);

    // Reports a set-up failure, with what failed as the backend or the converter said it; returns the exit
    // status that follows.
    int fail(std::string_view message, std::string_view detail);
    // Makes a write to the output that is waiting for its reader give up, and every later one drop its audio.
    void abandon_output();
    // Waits, at most `limit_grace`, for a cycle that starts at `limit` or later to be converted.
    void take_audio_up_to(std::chrono::steady_clock::time_point limit);
    void cleanup();

    TapOptions options_;
    TapBackend& backend_;
    EventLog& events_;
    StopSources& stop_sources_;
    int output_fd_;
    MonotonicClock now_;

    std::optional<capture::MonoResampler> resampler_;
    Meter meter_;
    std::vector<float> cycle_;  // one cycle's samples, aligned and with non-finite values made finite
    bool output_closed_ = false;

    std::mutex cycle_mutex_;
    std::condition_variable cycle_converted_;
    std::chrono::steady_clock::time_point last_cycle_start_;  // guarded by cycle_mutex_
    bool cleaned_up_ = true;  // nothing to stop until the device is about to start
    // Raised once a stop begins: a reader that stops reading cannot hold the audio thread, and with it the
    // stop.
    int abandon_fd_;
};

}  // namespace tarvik::tap

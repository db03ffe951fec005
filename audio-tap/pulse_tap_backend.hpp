#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "audio-tap/tap_backend.hpp"
#include "platform/audio/pulse_record_stream.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::tap {

// The tap on PulseAudio (also PipeWire through pipewire-pulse): a record stream on the monitor source of the
// default sink. The default output is the default sink (its name is the id); the tap is a mono float stream
// at the sink's own rate, so the server only mixes the channels down and never resamples, connected corked to
// the monitor and pinned to the sink (a later change of the default sink is not followed), with fragments of
// about 20 ms; start uncorks it. Each set-up wait gives up after `setup_timeout`, so that a server that does
// not answer fails the set-up instead of hanging it.
//
// Thread rules: as `TapBackend`. The sink is called on the PulseAudio main loop's thread with its lock held.
class PulseTapBackend final : public TapBackend {
  public:
    static constexpr std::chrono::seconds setup_timeout{5};
    static constexpr std::chrono::milliseconds fragment_duration{20};

    PulseTapBackend() = default;
    ~PulseTapBackend() override;
    PulseTapBackend(const PulseTapBackend&) = delete;
    PulseTapBackend& operator=(const PulseTapBackend&) = delete;

    Result<std::string> default_output_device() override;
    Result<std::uint32_t> open_tap() override;
    Result<void> start(TapSink& sink) override;
    void stop() override;

  private:
    // Waits for `operation` to end and lets go of it; false when it could not be issued or did not end in
    // time. Caller holds the loop's lock.
    bool complete(pa_operation* operation);
    void deliver(std::span<const std::byte> bytes);
    void report_failure(const platform::AudioError& error);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::optional<platform::PulseRecordStream> stream_;  // made and ended with the loop's lock held
    std::string monitor_source_;
    std::uint32_t sink_rate_hz_ = 0;
    TapSink* sink_ = nullptr;  // while started; under the loop's lock
};

}  // namespace tarvik::tap

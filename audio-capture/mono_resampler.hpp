// Turns mono 32-bit float samples at a device's rate into signed 16-bit samples at 16000 Hz.
//
// Owned by one stream's data callback and used from that one thread; a reopened stream builds a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "audio-capture/fft_rate_converter.hpp"

namespace tarvik::capture {

class MonoResampler {
  public:
    // Input frames per converter step. At 48 kHz one step is about 21 ms of audio, the granularity in which
    // the microphone's samples reach the sink.
    static constexpr std::size_t kStepFrames = 1024;

    explicit MonoResampler(std::uint32_t rate_hz);

    // Converts what whole steps the pending input now fills; the rest waits for the next call. At 16000 Hz
    // every sample passes at once. The first `output_block / 2` converted frames of a stream, the converter's
    // delay, are dropped. Allocates only the returned samples, and only when there are some.
    std::vector<std::int16_t> process(std::span<const float> mono);

  private:
    std::optional<FftRateConverter> converter_;  // absent at 16000 Hz
    std::vector<float> pending_;                 // the start of the next step, never a whole one
    std::vector<float> converted_;               // one step's converter output
    std::size_t skip_ = 0;                       // output frames still to drop
};

}  // namespace tarvik::capture

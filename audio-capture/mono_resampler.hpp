// Turns mono 32-bit float samples at a device's rate into signed 16-bit samples at 16000 Hz, or at another
// output rate for the tap helper, whose parent names it.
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
#include "platform/base/result/result.hpp"

namespace tarvik::capture {

class MonoResampler {
  public:
    // Input frames per converter step. At 48 kHz one step is about 21 ms of audio, the granularity in which
    // the microphone's samples reach the sink.
    static constexpr std::size_t kStepFrames = 1024;

    // The rates `create` takes: whole numbers of hertz in this range, divided by at most
    // kMaxDownsamplingFactor, with converter blocks of at most kMaxBlockFrames on either side (a ratio such
    // as 48000:16001 would need a second of audio a block).
    static constexpr double kMinRateHz = 1000;
    static constexpr double kMaxRateHz = 384000;
    static constexpr double kMaxDownsamplingFactor = 64;
    static constexpr std::size_t kMaxBlockFrames = 4096;

    // For rates from outside the program (the tap helper's command line): a resampler whose steps are one
    // converter block, the least delay, or a text that says which rule the rates break.
    static Result<MonoResampler> create(double input_rate_hz, double output_rate_hz);

    // Steps of kStepFrames.
    explicit MonoResampler(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz = kSampleRateHz);

    // Converts what whole steps the pending input now fills; the rest waits for the next call. At equal
    // rates every sample passes at once. The first `output_block_frames() / 2` converted frames of a stream,
    // the converter's delay, are dropped. Allocates only the returned samples, and only when there are some.
    std::vector<std::int16_t> process(std::span<const float> mono);

  private:
    enum class Steps : std::uint8_t { OfStepFrames, OfOneBlock };
    MonoResampler(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz, Steps steps);

    std::optional<FftRateConverter> converter_;  // absent at equal rates
    std::size_t step_frames_ = kStepFrames;
    std::vector<float> pending_;    // the start of the next step, never a whole one
    std::vector<float> converted_;  // one step's converter output
    std::size_t skip_frames_ = 0;   // output frames still to drop
};

}  // namespace tarvik::capture

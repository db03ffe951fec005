#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::tap {

// Converts interleaved 32-bit float frames at one rate to mono signed 16-bit samples at another, as a stream:
// what one call holds back (filter history, the position between input samples) carries over into the next,
// so converting a signal in pieces gives the same samples as converting it whole.
//
// The channels are averaged, then resampled with a Kaiser-windowed sinc low-pass (16 zero crossings) whose
// cutoff is 0.9 of the lower Nyquist frequency. Its coefficients are kept for 256 positions between two input
// samples and interpolated linearly between neighbours; a ratio such as 48000:16000 hits one position
// exactly. The delay is half the filter: 16 zero crossings, about 1.1 ms at 48000 to 16000 Hz.
//
// Thread rules: a plain value; one thread at a time.
class StreamConverter {
  public:
    static constexpr double min_rate_hz = 1000;
    static constexpr double max_rate_hz = 384000;
    static constexpr double max_downsampling_factor = 64;
    static constexpr std::uint32_t max_channels = 32;

    // Both rates finite and within [min_rate_hz, max_rate_hz], input at most `max_downsampling_factor` times
    // the output rate, 1 to `max_channels` channels; otherwise an error saying which.
    static Result<StreamConverter> create(double input_rate_hz, std::uint32_t channels,
                                          double output_rate_hz);

    // Appends to `out` every output sample that the input received so far fully determines. A trailing
    // partial frame is ignored. Non-finite input samples count as silence.
    void convert(std::span<const float> interleaved, std::vector<std::int16_t>& out);

  private:
    StreamConverter(std::uint32_t channels, double step, std::size_t half_taps, std::vector<float> phases);

    std::uint32_t channels_;
    double step_;                 // input samples per output sample
    std::size_t half_taps_;       // filter taps on each side of the output position
    std::vector<float> phases_;   // (phase_count + 1) filters of 2 × half_taps_ taps, one after the other
    std::vector<float> history_;  // mono input; history_[0] is the first sample the next output may need
    double position_;             // the next output's place in history_, in input samples
};

}  // namespace tarvik::tap

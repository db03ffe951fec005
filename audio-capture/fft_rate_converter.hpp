// A synchronous sample-rate converter for one channel that works in fixed blocks on the FFT.
//
// Each block of `input_block_frames()` frames is low-pass filtered and resampled in the frequency domain into
// `output_block_frames()` frames, and the blocks are joined by overlap-add. The filter is linear-phase and
// centred, so the output lags the input by half a block: `output_block_frames() / 2` output frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tarvik::capture {

class FftRateConverter {
  public:
    FftRateConverter(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz);
    ~FftRateConverter();
    FftRateConverter(FftRateConverter&&) noexcept;
    FftRateConverter& operator=(FftRateConverter&&) noexcept;

    // Frames per block. With g = gcd(input, output) and m = input / g, a block holds k × m input frames and
    // k × output / g output frames, where k = max(1, ⌈256 / m⌉): about 256 input frames, a whole number of
    // frames on both sides.
    std::size_t input_block_frames() const { return input_block_frames_; }
    std::size_t output_block_frames() const { return output_block_frames_; }
    // The two block sizes that a converter between these rates has, without building it.
    static std::pair<std::size_t, std::size_t> block_frames(std::uint32_t input_rate_hz,
                                                            std::uint32_t output_rate_hz);

    // Consumes `input`, appends the output of every block it completes to `output`, and keeps the rest of the
    // input for the next call.
    void process(std::span<const float> input, std::vector<float>& output);

  private:
    struct Fft;

    void run_block(std::vector<float>& output);

    std::size_t input_block_frames_;
    std::size_t output_block_frames_;
    std::unique_ptr<Fft> fft_;
    std::vector<float> frame_;       // one input block, zero-padded to the input transform's length
    std::size_t filled_frames_ = 0;  // input frames in frame_
    std::vector<float> overlap_;     // output-side overlap-add accumulator, one output transform long
};

}  // namespace tarvik::capture

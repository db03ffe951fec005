#include "audio-capture/mono_resampler.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "audio-capture/sample_conversion.hpp"

namespace tarvik::capture {

namespace {

bool rate_supported(double rate_hz) {
    return rate_hz >= MonoResampler::kMinRateHz && rate_hz <= MonoResampler::kMaxRateHz;  // false for NaN
}

}  // namespace

Result<MonoResampler> MonoResampler::create(double input_rate_hz, double output_rate_hz) {
    std::ostringstream refusal;
    if (!rate_supported(input_rate_hz) || !rate_supported(output_rate_hz)) {
        refusal << "rates must lie within " << kMinRateHz << " to " << kMaxRateHz << " Hz, got "
                << input_rate_hz << " to " << output_rate_hz << " Hz";
    } else if (input_rate_hz != std::floor(input_rate_hz) || output_rate_hz != std::floor(output_rate_hz)) {
        refusal << "rates must be whole numbers of Hz, got " << input_rate_hz << " to " << output_rate_hz
                << " Hz";
    } else if (input_rate_hz > output_rate_hz * kMaxDownsamplingFactor) {
        refusal << input_rate_hz << " to " << output_rate_hz << " Hz divides the rate by more than "
                << kMaxDownsamplingFactor;
    } else {
        const auto [input_block, output_block] = FftRateConverter::block_frames(
            static_cast<std::uint32_t>(input_rate_hz), static_cast<std::uint32_t>(output_rate_hz));
        if (input_block > kMaxBlockFrames || output_block > kMaxBlockFrames) {
            refusal << input_rate_hz << " to " << output_rate_hz << " Hz needs blocks of " << input_block
                    << " input and " << output_block << " output frames, more than " << kMaxBlockFrames;
        }
    }
    if (!refusal.view().empty()) {
        return fail(refusal.str());
    }
    return MonoResampler(static_cast<std::uint32_t>(input_rate_hz),
                         static_cast<std::uint32_t>(output_rate_hz), Steps::OfOneBlock);
}

MonoResampler::MonoResampler(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz)
    : MonoResampler(input_rate_hz, output_rate_hz, Steps::OfStepFrames) {}

MonoResampler::MonoResampler(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz, Steps steps) {
    if (input_rate_hz != output_rate_hz) {
        converter_.emplace(input_rate_hz, output_rate_hz);
        if (steps == Steps::OfOneBlock) {
            step_frames_ = converter_->input_block_frames();
        }
        skip_frames_ = converter_->output_block_frames() / 2;
        converted_.reserve(step_frames_ * output_rate_hz / input_rate_hz +
                           2 * converter_->output_block_frames());
    }
    pending_.reserve(step_frames_);
}

std::vector<std::int16_t> MonoResampler::process(std::span<const float> mono) {
    std::vector<std::int16_t> result;
    if (!converter_) {
        result.resize(mono.size());
        std::ranges::transform(mono, result.begin(), to_pcm16);
        return result;
    }
    const std::size_t steps = (pending_.size() + mono.size()) / step_frames_;
    if (steps == 0) {
        pending_.insert(pending_.end(), mono.begin(), mono.end());
        return result;
    }
    result.reserve(steps * converted_.capacity());
    auto convert_step = [&](std::span<const float> step) {
        converted_.clear();
        converter_->process(step, converted_);
        std::size_t dropped = std::min(converted_.size(), skip_frames_);
        skip_frames_ -= dropped;
        std::transform(converted_.begin() + static_cast<std::ptrdiff_t>(dropped), converted_.end(),
                       std::back_inserter(result), to_pcm16);
    };
    // Whole steps are taken straight from the block; only a step's start and the rest are kept, so pending_
    // never outgrows one step whatever size the blocks have.
    if (!pending_.empty()) {
        const std::size_t take = step_frames_ - pending_.size();
        pending_.insert(pending_.end(), mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(take));
        convert_step(pending_);
        mono = mono.subspan(take);
    }
    for (; mono.size() >= step_frames_; mono = mono.subspan(step_frames_)) {
        convert_step(mono.first(step_frames_));
    }
    pending_.assign(mono.begin(), mono.end());
    return result;
}
}  // namespace tarvik::capture

#include "audio-capture/mono_resampler.hpp"

#include <algorithm>

#include "audio-capture/sample_conversion.hpp"

namespace tarvik::capture {

MonoResampler::MonoResampler(std::uint32_t rate_hz) {
    pending_.reserve(2 * kStepFrames);
    if (rate_hz != kSampleRateHz) {
        converter_.emplace(rate_hz, kSampleRateHz);
        skip_ = converter_->output_block() / 2;
        converted_.reserve(kStepFrames * kSampleRateHz / rate_hz + 2 * converter_->output_block());
    }
}

std::vector<std::int16_t> MonoResampler::process(std::span<const float> mono) {
    std::vector<std::int16_t> result;
    if (!converter_) {
        result.resize(mono.size());
        std::ranges::transform(mono, result.begin(), to_pcm16);
        return result;
    }
    pending_.insert(pending_.end(), mono.begin(), mono.end());
    const std::size_t steps = pending_.size() / kStepFrames;
    if (steps == 0) {
        return result;
    }
    result.reserve(steps * converted_.capacity());
    std::size_t offset = 0;
    while (pending_.size() - offset >= kStepFrames) {
        converted_.clear();
        converter_->process(std::span(pending_).subspan(offset, kStepFrames), converted_);
        offset += kStepFrames;
        std::size_t dropped = std::min(converted_.size(), skip_);
        skip_ -= dropped;
        std::transform(converted_.begin() + static_cast<std::ptrdiff_t>(dropped), converted_.end(),
                       std::back_inserter(result), to_pcm16);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
    return result;
}

}  // namespace tarvik::capture

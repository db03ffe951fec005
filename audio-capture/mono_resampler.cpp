#include "audio-capture/mono_resampler.hpp"

#include <algorithm>

#include "audio-capture/sample_conversion.hpp"

namespace tarvik::capture {

MonoResampler::MonoResampler(std::uint32_t rate_hz) {
    pending_.reserve(kStepFrames);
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
    const std::size_t steps = (pending_.size() + mono.size()) / kStepFrames;
    if (steps == 0) {
        pending_.insert(pending_.end(), mono.begin(), mono.end());
        return result;
    }
    result.reserve(steps * converted_.capacity());
    auto convert_step = [&](std::span<const float> step) {
        converted_.clear();
        converter_->process(step, converted_);
        std::size_t dropped = std::min(converted_.size(), skip_);
        skip_ -= dropped;
        std::transform(converted_.begin() + static_cast<std::ptrdiff_t>(dropped), converted_.end(),
                       std::back_inserter(result), to_pcm16);
    };
    // Whole steps are taken straight from the block; only a step's start and the rest are kept, so pending_
    // never outgrows one step whatever size the blocks have.
    if (!pending_.empty()) {
        const std::size_t take = kStepFrames - pending_.size();
        pending_.insert(pending_.end(), mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(take));
        convert_step(pending_);
        mono = mono.subspan(take);
    }
    for (; mono.size() >= kStepFrames; mono = mono.subspan(kStepFrames)) {
        convert_step(mono.first(kStepFrames));
    }
    pending_.assign(mono.begin(), mono.end());
    return result;
}
}  // namespace tarvik::capture

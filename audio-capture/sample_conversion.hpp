// Turning device blocks into mono 32-bit float and float into 16-bit PCM.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/audio_devices.hpp"

namespace tarvik::capture {

// Replaces `out` with the block's samples as 32-bit float in [-1, 1]-scale. A format without a conversion, or
// a block shorter than one sample, leaves `out` empty. A NaN becomes 0 and an infinity becomes ±1, so one bad
// sample cannot poison the converter's later output.
void convert_block(const platform::InputBlock& block, std::vector<float>& out);

// Averages each complete frame of `channels` interleaved samples into `mono` (replaced); a trailing
// incomplete frame is dropped.
void downmix(std::span<const float> interleaved, std::uint16_t channels, std::vector<float>& mono);

// round(clamp(x, -1, 1) × 32767), halves away from zero; NaN gives 0.
std::int16_t to_pcm16(float x);

}  // namespace tarvik::capture

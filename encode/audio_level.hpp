// The loudness of a run of 16-bit samples in dBFS.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik::encode {

// The level of a chunk whose RMS is at most 1e-6 (full scale = 1), of an empty list and of an absent source.
inline constexpr double kSilenceDbfs = -120.0;

// 20 × log10(RMS), each sample taken as sample / 32768; kSilenceDbfs when the RMS is at most 1e-6.
double level_dbfs(std::span<const std::int16_t> samples);

}  // namespace tarvik::encode

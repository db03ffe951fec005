#include "encode/audio_level.hpp"

#include <cmath>

namespace tarvik::encode {

double level_dbfs(std::span<const std::int16_t> samples) {
    if (samples.empty()) {
        return kSilenceDbfs;
    }
    double sum_of_squares = 0.0;
    for (const std::int16_t sample : samples) {
        const double value = sample / 32768.0;
        sum_of_squares += value * value;
    }
    const double rms = std::sqrt(sum_of_squares / static_cast<double>(samples.size()));
    return rms <= 1e-6 ? kSilenceDbfs : 20.0 * std::log10(rms);
}

}  // namespace tarvik::encode

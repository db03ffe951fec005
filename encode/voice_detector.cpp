#include "encode/voice_detector.hpp"

#include <algorithm>

#include "encode/audio_level.hpp"

namespace tarvik::encode {

EnergyVoiceDetector::EnergyVoiceDetector(const EnergyDetectorSettings& settings)
    : settings_(settings), noise_floor_dbfs_(settings.noise_floor_dbfs) {}

bool EnergyVoiceDetector::detect_voice(std::span<const std::int16_t> samples, std::uint64_t /*at_ms*/) {
    return detect_level(level_dbfs(samples));
}

bool EnergyVoiceDetector::detect_level(double level_dbfs) {
    const bool speech =
        level_dbfs > settings_.threshold_dbfs && level_dbfs > noise_floor_dbfs_ + settings_.margin_db;
    if (level_dbfs < noise_floor_dbfs_) {
        noise_floor_dbfs_ += (level_dbfs - noise_floor_dbfs_) * settings_.fall_factor;
    } else {
        noise_floor_dbfs_ = std::min(noise_floor_dbfs_ + settings_.rise_db, settings_.floor_cap_dbfs);
    }
    return speech;
}

void EnergyVoiceDetector::reset_voice_detector() {
    noise_floor_dbfs_ = settings_.threshold_dbfs;
}

}  // namespace tarvik::encode

// Decides whether a 100 ms chunk holds speech.
//
// Threads: a detector belongs to the mixer that owns it (the pipeline thread during a lecture).
#pragma once

#include <cstdint>
#include <span>

namespace tarvik::encode {

class VoiceDetector {
  public:
    virtual ~VoiceDetector() = default;
    // The samples of one chunk and the chunk's start on the audio timeline.
    virtual bool detect_voice(std::span<const std::int16_t> samples, std::uint64_t at_ms) = 0;
    // Forgets what was learned about the background noise; called when a lecture's pipeline starts.
    virtual void reset_voice_detector() = 0;
};

struct EnergyDetectorSettings {
    double margin_db = 8.0;         // how far above the noise floor speech must be
    double threshold_dbfs = -52.0;  // speech must also be above this; the floor after a reset
    double floor_cap_dbfs = -25.0;  // the floor never rises above this, so loud speech stays speech
    double fall_factor = 0.5;       // a quieter chunk pulls the floor this share of the way down to it
    double rise_db = 0.02;  // a chunk at or above the floor lifts it by this much (2 s of chunks: 0.4 dB)
    double noise_floor_dbfs = -52.0;  // the floor at construction
};

// Speech is a level above both the threshold and the noise floor plus the margin. The floor follows the
// background: down quickly towards quieter chunks, up slowly otherwise.
class EnergyVoiceDetector final : public VoiceDetector {
  public:
    explicit EnergyVoiceDetector(const EnergyDetectorSettings& settings = {});

    bool detect_voice(std::span<const std::int16_t> samples, std::uint64_t at_ms) override;
    void reset_voice_detector() override;

    // The decision for a chunk of the given level, which then moves the floor.
    bool detect_level(double level_dbfs);
    double noise_floor_dbfs() const { return noise_floor_dbfs_; }

  private:
    EnergyDetectorSettings settings_;
    double noise_floor_dbfs_;
};

}  // namespace tarvik::encode

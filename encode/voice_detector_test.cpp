#include "encode/voice_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "encode/audio_level.hpp"

namespace tarvik::encode {
namespace {

TEST(EnergyVoiceDetector, DecidesAgainstThresholdAndFloorThenMovesTheFloor) {
    const struct {
        double floor_before;
        double level;
        bool speech;
        double floor_after;
    } cases[] = {
        {-52.0, -45.0, false, -51.98},  // -45 is not above -52 + 8
        {-52.0, -43.0, true, -51.98},
        {-52.0, -52.0, false, -51.98},  // the threshold itself is not speech; level at the floor lifts it
        {-52.0, -60.0, false, -56.0},   // halfway down to a quieter chunk
        {-52.0, kSilenceDbfs, false, -86.0},
        {-70.0, -55.0, false, -69.98},  // above floor + margin, but not above the threshold
        {-40.0, -50.0, false, -45.0},
        {-40.0, -31.0, true, -39.98},
        {-25.01, -10.0, true, -25.0},  // the rise stops at the cap
        {-25.0, -10.0, true, -25.0},
    };
    for (const auto& c : cases) {
        EnergyVoiceDetector detector({.noise_floor_dbfs = c.floor_before});
        EXPECT_EQ(detector.detect_level(c.level), c.speech) << c.floor_before << " / " << c.level;
        EXPECT_NEAR(detector.noise_floor_dbfs(), c.floor_after, 1e-9) << c.floor_before << " / " << c.level;
    }
}

TEST(EnergyVoiceDetector, ResetReturnsTheFloorToTheThreshold) {
    EnergyVoiceDetector detector;
    detector.detect_level(-90.0);
    EXPECT_NEAR(detector.noise_floor_dbfs(), -71.0, 1e-9);
    detector.reset_voice_detector();
    EXPECT_EQ(detector.noise_floor_dbfs(), -52.0);
}

TEST(EnergyVoiceDetector, MeasuresTheSamplesItIsGiven) {
    EnergyVoiceDetector detector;
    // A constant 232 is -43.0 dBFS, 184 is -45.0 dBFS.
    EXPECT_TRUE(detector.detect_voice(std::vector<std::int16_t>(1600, 232), 0));
    detector.reset_voice_detector();
    EXPECT_FALSE(detector.detect_voice(std::vector<std::int16_t>(1600, -184), 100));
    detector.reset_voice_detector();
    EXPECT_FALSE(detector.detect_voice({}, 200));
    EXPECT_NEAR(detector.noise_floor_dbfs(), -86.0, 1e-9);
}

TEST(AudioLevel, IsRmsInDbfsWithASilenceFloor) {
    EXPECT_NEAR(level_dbfs(std::vector<std::int16_t>(1600, 16384)), -6.0206, 1e-4);
    // A square wave of full-scale peaks has an RMS of 1 (0 dBFS) less the one-step asymmetry of 16 bits.
    std::vector<std::int16_t> square(1600);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = i % 2 == 0 ? std::int16_t{-32768} : std::int16_t{32767};
    }
    EXPECT_NEAR(level_dbfs(square), 0.0, 1e-3);
    // Zeros count towards the mean: one half-scale sample among 1600 is 10 × log10(1600) dB below half scale.
    std::vector<std::int16_t> mostly_zero(1600, 0);
    mostly_zero[0] = 16384;
    EXPECT_NEAR(level_dbfs(mostly_zero), -6.0206 - 10 * std::log10(1600.0), 1e-4);
    EXPECT_EQ(level_dbfs(std::vector<std::int16_t>(1600, 0)), kSilenceDbfs);
    EXPECT_EQ(level_dbfs({}), kSilenceDbfs);
}

}  // namespace
}  // namespace tarvik::encode

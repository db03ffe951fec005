#include "encode/mixer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/log/log_double.hpp"

namespace tarvik::encode {
namespace {

using capture::CaptureSource;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Answers speech for the chunks it is told and keeps every chunk it was shown.
class ScriptedDetector final : public VoiceDetector {
  public:
    explicit ScriptedDetector(std::set<std::uint64_t> speech_at_ms)
        : speech_at_ms_(std::move(speech_at_ms)) {}

    bool detect_voice(std::span<const std::int16_t> samples, std::uint64_t at_ms) override {
        seen.emplace_back(samples.begin(), samples.end());
        return speech_at_ms_.contains(at_ms);
    }
    void reset_voice_detector() override { ++resets; }

    std::vector<std::vector<std::int16_t>> seen;
    int resets = 0;

  private:
    std::set<std::uint64_t> speech_at_ms_;
};

struct Harness {
    explicit Harness(MixMode mode, std::set<std::uint64_t> speech_at_ms = {}, std::uint64_t clock_ms = 0,
                     const VoiceEncoderSettings& encoder_settings = {}) {
        auto manual_clock = std::make_unique<ManualAudioClock>();
        auto scripted = std::make_unique<ScriptedDetector>(std::move(speech_at_ms));
        clock = manual_clock.get();
        detector = scripted.get();
        clock->set_elapsed_ms(clock_ms);
        auto encoder = OpusVoiceEncoder::create(encoder_settings);
        EXPECT_TRUE(encoder);
        mixer = std::make_unique<Mixer>(mode, std::move(manual_clock), std::move(scripted),
                                        std::move(*encoder), capture_clock);
    }

    MixOutput mix_at(std::uint64_t clock_ms) {
        clock->set_elapsed_ms(clock_ms);
        auto output = mixer->mix_encode_chunks();
        EXPECT_TRUE(output) << output.error().display();
        return std::move(*output);
    }

    void push(CaptureSource source, std::size_t count, std::int16_t value) {
        mixer->push_samples(source, std::vector<std::int16_t>(count, value));
    }

    ManualAudioClock* clock;
    ScriptedDetector* detector;
    CaptureClock capture_clock = make_capture_clock();
    std::unique_ptr<Mixer> mixer;
};

std::vector<std::uint64_t> chunk_starts(const MixOutput& output) {
    std::vector<std::uint64_t> starts;
    for (const auto& item : output.audio) {
        if (const auto* packets = std::get_if<Packets>(&item)) {
            EXPECT_EQ(packets->packets.size(), kFramesPerChunk);
            starts.push_back(packets->start_ms);
        }
    }
    return starts;
}

TEST(Mixer, ClockDecidesHowManyChunksAreDue) {
    Harness harness(MixMode::MicOnly, {}, 5000);
    EXPECT_TRUE(harness.mix_at(9000).audio.empty()) << "nothing before start";
    EXPECT_EQ(harness.capture_clock->load(), 0U);

    harness.clock->set_elapsed_ms(5000);
    harness.mixer->start();
    const struct {
        std::uint64_t clock_ms;
        std::vector<std::uint64_t> chunk_starts;
    } steps[] = {
        {5000, {}},
        {5099, {}},
        {5100, {0}},
        {5199, {}},
        {6000, {100, 200, 300, 400, 500, 600, 700, 800, 900}},
        // A stall: chunks done is 10 and 1950 ms have passed, so chunks 10 to 18 come at once.
        {6950, {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800}},
    };
    for (const auto& step : steps) {
        const auto output = harness.mix_at(step.clock_ms);
        EXPECT_EQ(chunk_starts(output), step.chunk_starts) << "at " << step.clock_ms;
        EXPECT_EQ(output.stats.size(), step.chunk_starts.size());
        // The capture clock is not rounded to chunks.
        EXPECT_EQ(harness.capture_clock->load(), step.clock_ms - 5000);
    }

    // A second start keeps the timeline; it only resets speech state and the detector.
    harness.mixer->start();
    EXPECT_EQ(harness.detector->resets, 2);
    EXPECT_EQ(harness.capture_clock->load(), 0U);
    EXPECT_EQ(chunk_starts(harness.mix_at(7000)), (std::vector<std::uint64_t>{1900}));
}

TEST(Mixer, ChunksWithoutSamplesAreSilenceWithTheModesSpeaker) {
    const struct {
        MixMode mode;
        Speaker first_speaker;
    } cases[] = {
        {MixMode::MicOnly, Speaker::Mic},
        {MixMode::SystemOnly, Speaker::System},
        {MixMode::Both, Speaker::Mic},  // the last speaker, which start() set to Mic
    };
    for (const auto& c : cases) {
        Harness harness(c.mode);
        harness.mixer->start();
        const auto output = harness.mix_at(300);
        EXPECT_THAT(output.stats,
                    ElementsAre(ChunkStat{0, c.first_speaker, false}, ChunkStat{100, c.first_speaker, false},
                                ChunkStat{200, c.first_speaker, false}));
        EXPECT_EQ(chunk_starts(output), (std::vector<std::uint64_t>{0, 100, 200}));
        for (const auto& chunk : harness.detector->seen) {
            EXPECT_THAT(chunk, Each(0));
        }
    }
}

TEST(Mixer, SpeakerDecisionAtItsBoundaries) {
    const struct {
        double mic;
        double system;
        Speaker last;
        Speaker expected;
    } cases[] = {
        {-52.0, -120.0, Speaker::System, Speaker::System},  // -52 itself is not active: last speaker kept
        {-51.99, -120.0, Speaker::System, Speaker::Mic},
        {-52.0, -51.99, Speaker::Mic, Speaker::System},
        {-30.0, -52.0, Speaker::System, Speaker::Mic},  // system at the threshold counts as quiet
        {-30.0, -40.0, Speaker::Both, Speaker::Mic},
        {-30.0, -36.0, Speaker::Mic, Speaker::Both},  // m = s + 6 is not enough for Mic
        {-30.0, -24.0, Speaker::Mic, Speaker::Both},  // s = m + 6 is not System
        {-30.0, -23.99, Speaker::Mic, Speaker::System},
        {-45.0, -35.0, Speaker::Mic, Speaker::System},
        {-30.0, -33.0, Speaker::Mic, Speaker::Both},
        {-60.0, -70.0, Speaker::Both, Speaker::Both},
        {-60.0, -70.0, Speaker::Mic, Speaker::Mic},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decide_speaker(c.mic, c.system, c.last), c.expected) << "m " << c.mic << ", s " << c.system;
    }
}

TEST(Mixer, SystemDecisionHoldsTheNextTwoChunksToSystemAudioInModeBoth) {
    Harness harness(MixMode::Both);
    harness.mixer->start();
    harness.mix_at(1000);  // chunks 0 to 9, silent

    // Chunk 10: system dominates (-18 dBFS against -30). Chunks 11 to 13: the mic dominates a -70 dBFS
    // system.
    harness.push(CaptureSource::Mic, 1600, 1000);
    harness.push(CaptureSource::System, 1600, 4000);
    for (int chunk = 11; chunk <= 13; ++chunk) {
        harness.push(CaptureSource::Mic, 1600, 1000);
        harness.push(CaptureSource::System, 1600, 10);
    }
    harness.detector->seen.clear();
    const auto output = harness.mix_at(1400);
    EXPECT_THAT(output.stats,
                ElementsAre(ChunkStat{1000, Speaker::System, false}, ChunkStat{1100, Speaker::System, false},
                            ChunkStat{1200, Speaker::System, false}, ChunkStat{1300, Speaker::Mic, false}));
    ASSERT_EQ(harness.detector->seen.size(), 4U);
    EXPECT_THAT(harness.detector->seen[0], Each(4000));
    EXPECT_THAT(harness.detector->seen[1], Each(10)) << "the microphone is left out during the hold";
    EXPECT_THAT(harness.detector->seen[2], Each(10));
    EXPECT_THAT(harness.detector->seen[3], Each(1010)) << "after the hold both sources are summed";
    EXPECT_EQ(harness.mixer->last_speaker(), Speaker::Mic);
}

TEST(Mixer, SumSaturatesAndShortSourcesArePaddedWithZeros) {
    Harness harness(MixMode::Both);
    harness.mixer->start();
    harness.push(CaptureSource::Mic, 1600, 30000);
    harness.push(CaptureSource::System, 1600, 30000);
    harness.push(CaptureSource::Mic, 1600, -30000);
    harness.push(CaptureSource::System, 1600, -30000);
    harness.push(CaptureSource::Mic, 100, 20000);  // chunk 2: a short microphone batch, no system audio
    const auto output = harness.mix_at(300);
    ASSERT_EQ(harness.detector->seen.size(), 3U);
    EXPECT_THAT(harness.detector->seen[0], Each(32767));
    EXPECT_THAT(harness.detector->seen[1], Each(-32768));
    EXPECT_EQ(output.stats[0].speaker, Speaker::Both);

    const auto& short_chunk = harness.detector->seen[2];
    EXPECT_THAT(std::span(short_chunk).first(100), Each(20000));
    EXPECT_THAT(std::span(short_chunk).subspan(100), Each(0));
}

TEST(Mixer, RingOverflowKeepsTheNewestTwoSeconds) {
    Harness harness(MixMode::MicOnly);
    harness.mixer->start();
    std::vector<std::int16_t> burst(40000);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        burst[i] = static_cast<std::int16_t>(i % 20000);
    }
    const platform::ScopedLogDouble log(platform::LogLevel::debug);
    harness.mixer->push_samples(CaptureSource::Mic, burst);
    // System samples are kept in their ring but unused in MicOnly.
    harness.push(CaptureSource::System, 1600, 9999);
    harness.mix_at(100);
    ASSERT_EQ(harness.detector->seen.size(), 1U);
    EXPECT_EQ(harness.detector->seen[0].front(), 8000);
    EXPECT_EQ(harness.detector->seen[0].back(), 9599);

    // The loss is logged once while the ring keeps overflowing, and again after it recovered; before the
    // timeline has run two seconds only what came before it is dropped, which is no warning.
    harness.mixer->push_samples(CaptureSource::Mic, burst);
    harness.mix_at(2200);  // drains the ring
    harness.mixer->push_samples(CaptureSource::Mic, std::span(burst).first(10));
    harness.mixer->push_samples(CaptureSource::Mic, burst);
    EXPECT_THAT(log.lines(),
                ElementsAre("debug encode: Mic ring full: 8000 samples dropped, the oldest first",
                            "warning encode: Mic ring full: 8010 samples dropped, the oldest first"));
}

// Late audio padded with silence is a warning when a listener hears the gap, once the timeline has run past
// the start-up; jitter of a few milliseconds is for the verbose log only.
TEST(Mixer, LateAudioPaddedWithSilenceIsLoggedWithItsLength) {
    Harness harness(MixMode::MicOnly);
    harness.mixer->start();
    harness.push(CaptureSource::Mic, 32000, 1);
    harness.mix_at(2000);
    const platform::ScopedLogDouble log(platform::LogLevel::debug);
    harness.push(CaptureSource::Mic, 1500, 1);  // 6 ms short
    harness.mix_at(2100);
    harness.push(CaptureSource::Mic, 800, 1);  // 50 ms short
    harness.mix_at(2200);
    EXPECT_THAT(log.lines(), ElementsAre("debug encode: Mic audio late, padded with silence: 6 ms",
                                         "warning encode: Mic audio late, padded with silence: 50 ms"));
}

TEST(Mixer, EncodingFailureDiscardsTheCallButConsumesItsChunks) {
    // A 48 kHz encoder refuses 320-sample frames (6.67 ms), so every encode fails.
    Harness harness(MixMode::MicOnly, {0, 100}, 0, {.rate_hz = 48000});
    harness.mixer->start();
    harness.push(CaptureSource::Mic, 3200, 500);
    harness.clock->set_elapsed_ms(250);
    const auto failed = harness.mixer->mix_encode_chunks();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "opus: opus_encode: invalid argument");
    EXPECT_EQ(harness.capture_clock->load(), 0U) << "the capture clock keeps its value";

    // Both due chunks were cut: the next call at the same time has nothing left to do and succeeds.
    const auto output = harness.mix_at(250);
    EXPECT_TRUE(output.audio.empty());
    EXPECT_EQ(harness.capture_clock->load(), 250U);
}

// Speech marks as "S{at}@{n}" and "E{at}@{n}", n being the number of chunks' packets before the mark.
std::vector<std::string> speech_marks(const std::vector<EncodedAudio>& audio) {
    std::vector<std::string> marks;
    int packets_before = 0;
    for (const auto& item : audio) {
        if (const auto* start = std::get_if<SpeechStart>(&item)) {
            marks.push_back("S" + std::to_string(start->at_ms) + "@" + std::to_string(packets_before));
        } else if (const auto* end = std::get_if<SpeechEnd>(&item)) {
            marks.push_back("E" + std::to_string(end->at_ms) + "@" + std::to_string(packets_before));
        } else {
            ++packets_before;
        }
    }
    return marks;
}

TEST(Mixer, SpeechEndsAfterEightChunksWithoutSpeech) {
    const struct {
        std::set<std::uint64_t> speech_at_ms;
        std::vector<std::string> marks;
    } cases[] = {
        {{500, 600, 700}, {"S500@5", "E1600@16"}},
        {{0}, {"S0@0", "E900@9"}},
        {{200, 1000}, {"S200@2", "E1900@19"}},                          // speech returns within the hangover
        {{200, 1100}, {"S200@2", "E1100@11", "S1100@11", "E2000@20"}},  // ...and just after it
        {{2300}, {"S2300@23"}},                                         // still open at the end
        {{}, {}},
    };
    for (const auto& c : cases) {
        // The marks do not depend on how the chunks are spread over calls: all at once, or one per call.
        for (const std::uint64_t step_ms : {2500, 100}) {
            Harness harness(MixMode::MicOnly, c.speech_at_ms);
            harness.mixer->start();
            std::vector<EncodedAudio> audio;
            std::vector<ChunkStat> stats;
            for (std::uint64_t clock_ms = step_ms; clock_ms <= 2500; clock_ms += step_ms) {
                auto output = harness.mix_at(clock_ms);
                std::move(output.audio.begin(), output.audio.end(), std::back_inserter(audio));
                stats.insert(stats.end(), output.stats.begin(), output.stats.end());
            }
            EXPECT_EQ(speech_marks(audio), c.marks) << "step " << step_ms;
            ASSERT_EQ(stats.size(), 25U);
            for (const auto& stat : stats) {
                EXPECT_EQ(stat.is_speech, c.speech_at_ms.contains(stat.at_ms));
            }
        }
    }
}

TEST(Mixer, EndSpeechClosesOpenSpeechAtTheLastChunkEnd) {
    Harness harness(MixMode::MicOnly, {300});
    harness.mixer->start();
    harness.mix_at(500);
    EXPECT_TRUE(harness.mixer->speaking());
    EXPECT_EQ(harness.mixer->end_speech(), SpeechEnd{500});
    EXPECT_FALSE(harness.mixer->speaking());
    EXPECT_EQ(harness.mixer->end_speech(), std::nullopt);
    // Hangover is over too: the next silent chunks mark nothing.
    EXPECT_TRUE(speech_marks(harness.mix_at(1500).audio).empty());
}

}  // namespace
}  // namespace tarvik::encode

#include "audio-capture/mono_resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio-capture/fft_rate_converter.hpp"

namespace tarvik::capture {
namespace {

std::vector<float> sine(double frequency_hz, std::uint32_t rate_hz, std::size_t frames, double amplitude) {
    std::vector<float> out(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        out[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency_hz * n / rate_hz));
    }
    return out;
}

TEST(FftRateConverter, BlockSizesPerDeviceRate) {
    struct Case {
        std::uint32_t rate_hz;
        std::size_t input_block_frames;
        std::size_t output_block_frames;
    };
    for (auto c :
         {Case{8000, 256, 512}, Case{11025, 441, 640}, Case{22050, 441, 320}, Case{24000, 258, 172},
          Case{32000, 256, 128}, Case{44100, 441, 160}, Case{48000, 258, 86}, Case{96000, 258, 43}}) {
        FftRateConverter converter(c.rate_hz, 16000);
        EXPECT_EQ(converter.input_block_frames(), c.input_block_frames) << c.rate_hz;
        EXPECT_EQ(converter.output_block_frames(), c.output_block_frames) << c.rate_hz;
    }
}

TEST(MonoResampler, At16kHzEverySamplePassesAtOnceRoundedHalfAwayFromZero) {
    MonoResampler resampler(16000);
    std::vector<float> in{1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -7.0f, 0.0f, NAN, INFINITY, -INFINITY};
    EXPECT_EQ(resampler.process(in),
              (std::vector<std::int16_t>{32767, -32767, 16384, -16384, 32767, -32767, 0, 0, 32767, -32767}));
    EXPECT_TRUE(resampler.process({}).empty());
}

TEST(MonoResampler, At48kHzStepsOf1024AndTheDelayIsDropped) {
    MonoResampler resampler(48000);
    std::vector<float> quiet(1023, 0.1f);
    EXPECT_TRUE(resampler.process(quiet).empty());
    // The 1024th frame completes the first step: 3 blocks of 86 frames, less the 43 frames of delay.
    EXPECT_EQ(resampler.process(std::vector<float>(1, 0.1f)).size(), 215u);
    // Over many steps the output averages a third of the input.
    std::size_t total = 215;
    for (int step = 0; step < 299; ++step) {
        total += resampler.process(std::vector<float>(1024, 0.1f)).size();
    }
    std::size_t blocks = 300 * 1024 / 258;
    EXPECT_EQ(total, blocks * 86 - 43);
}

// Fits a·sin + b·cos at the known frequency (the alignment: amplitude and phase) and compares the rest.
double snr_db(const std::vector<std::int16_t>& out, double frequency_hz, std::size_t from, std::size_t to) {
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t n = from; n < to; ++n) {
        double w = 2 * std::numbers::pi * frequency_hz * n / 16000;
        double s = std::sin(w), c = std::cos(w), y = out[n];
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double signal = 0, noise = 0;
    for (std::size_t n = from; n < to; ++n) {
        double w = 2 * std::numbers::pi * frequency_hz * n / 16000;
        double fit = a * std::sin(w) + b * std::cos(w);
        signal += fit * fit;
        noise += (out[n] - fit) * (out[n] - fit);
    }
    return 10 * std::log10(signal / noise);
}

double rms(const std::vector<std::int16_t>& out, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t n = from; n < to; ++n) {
        sum += static_cast<double>(out[n]) * out[n];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(MonoResamplerQuality, OneKilohertzSineComesOutCleanAndOnTime) {
    for (std::uint32_t rate_hz : {44100u, 48000u}) {
        MonoResampler resampler(rate_hz);
        auto out = resampler.process(sine(1000, rate_hz, rate_hz * 2, 0.5));
        ASSERT_GT(out.size(), 30000u);
        double snr = snr_db(out, 1000, 1000, out.size() - 1000);
        RecordProperty("snr_db_" + std::to_string(rate_hz), std::to_string(snr));
        EXPECT_GE(snr, 60.0) << rate_hz;
        // With the delay dropped, output sample n is the input at time n / 16000 s.
        for (std::size_t n : {2000u, 2003u, 2005u}) {
            EXPECT_NEAR(out[n], 0.5 * 32767 * std::sin(2 * std::numbers::pi * 1000 * n / 16000), 50)
                << rate_hz;
        }
        EXPECT_NEAR(rms(out, 1000, out.size() - 1000), 0.5 * 32767 / std::sqrt(2.0), 50) << rate_hz;
    }
}

TEST(MonoResamplerQuality, TenKilohertzAt48kHzIsAttenuatedBy60Decibels) {
    MonoResampler resampler(48000);
    auto out = resampler.process(sine(10000, 48000, 96000, 0.9));
    ASSERT_GT(out.size(), 30000u);
    double input_rms = 0.9 * 32767 / std::sqrt(2.0);
    EXPECT_LE(20 * std::log10(std::max(rms(out, 1000, out.size() - 1000), 1e-9) / input_rms), -60.0);

    // Before 16-bit rounding hides it: the filter's own stop band, measured on the converter's float output.
    FftRateConverter converter(48000, 16000);
    std::vector<float> converted;
    converter.process(sine(10000, 48000, 96000, 0.9), converted);
    double sum = 0;
    for (std::size_t n = 1000; n < converted.size() - 1000; ++n) {
        sum += double{converted[n]} * converted[n];
    }
    double float_gain_db = 20 * std::log10(std::sqrt(sum / static_cast<double>(converted.size() - 2000)) /
                                           (0.9 / std::sqrt(2.0)));
    RecordProperty("float_gain_db", std::to_string(float_gain_db));
    EXPECT_LE(float_gain_db, -60.0);
}

// The tap helper's rates: any whole-hertz output rate its parent names, converted in the converter's own
// blocks. A tone keeps its amplitude, nothing else appears, and a stream cut in pieces gives the samples of
// the whole.
TEST(MonoResamplerAtOtherRates, KeepsAToneAndPiecesGiveTheWhole) {
    struct Case {
        std::uint32_t input_rate_hz;
        std::uint32_t output_rate_hz;
    };
    for (const Case c : {Case{48000, 16000}, Case{44100, 16000}, Case{96000, 16000}, Case{16000, 48000},
                         Case{48000, 22050}, Case{44100, 8000}, Case{16000, 16000}}) {
        const std::vector<float> input = sine(1000, c.input_rate_hz, c.input_rate_hz, 0.5);
        auto whole = MonoResampler::create(c.input_rate_hz, c.output_rate_hz);
        auto pieces = MonoResampler::create(c.input_rate_hz, c.output_rate_hz);
        ASSERT_TRUE(whole && pieces) << whole.error();
        const std::vector<std::int16_t> expected = whole->process(input);
        // All but the delay and what waits for a whole block, under 600 input frames.
        EXPECT_NEAR(static_cast<double>(expected.size()), c.output_rate_hz,
                    600.0 * c.output_rate_hz / c.input_rate_hz)
            << c.input_rate_hz << " -> " << c.output_rate_hz;
        const double expected_rms = 0.5 * 32767 / std::sqrt(2.0);
        EXPECT_NEAR(rms(expected, 1000, expected.size() - 1000), expected_rms, expected_rms * 0.01)
            << c.input_rate_hz << " -> " << c.output_rate_hz;

        std::vector<std::int16_t> streamed;
        std::span<const float> rest = input;
        for (std::size_t frames : {0, 1, 7, 882, 3, 441, 1000, 100000}) {
            auto out = pieces->process(rest.first(std::min(frames, rest.size())));
            streamed.insert(streamed.end(), out.begin(), out.end());
            rest = rest.subspan(std::min(frames, rest.size()));
        }
        EXPECT_EQ(streamed, expected) << c.input_rate_hz << " -> " << c.output_rate_hz;
    }
}

TEST(MonoResamplerAtOtherRates, RefusesRatesItCannotTake) {
    const double nan = std::nan("");
    struct Case {
        double input_rate_hz;
        double output_rate_hz;
        const char* refusal;
    };
    for (const Case c : {
             Case{48000, 999, "rates must lie within 1000 to 384000 Hz, got 48000 to 999 Hz"},
             Case{48000, 384001, "rates must lie within 1000 to 384000 Hz, got 48000 to 384001 Hz"},
             Case{nan, 16000, "rates must lie within 1000 to 384000 Hz, got nan to 16000 Hz"},
             Case{48000, INFINITY, "rates must lie within 1000 to 384000 Hz, got 48000 to inf Hz"},
             Case{48000, 22050.5, "rates must be whole numbers of Hz, got 48000 to 22050.5 Hz"},
             Case{384000, 5999, "384000 to 5999 Hz divides the rate by more than 64"},
             Case{48000, 16001,
                  "48000 to 16001 Hz needs blocks of 48000 input and 16001 output frames, more "
                  "than 4096"},
             Case{16000, 384000,
                  "16000 to 384000 Hz needs blocks of 256 input and 6144 output frames, more "
                  "than 4096"},
         }) {
        auto refused = MonoResampler::create(c.input_rate_hz, c.output_rate_hz);
        ASSERT_FALSE(refused) << c.refusal;
        EXPECT_EQ(refused.error(), c.refusal);
    }
    EXPECT_TRUE(MonoResampler::create(384000, 6000));
    EXPECT_TRUE(MonoResampler::create(1000, 4000));
}

}  // namespace
}  // namespace tarvik::capture

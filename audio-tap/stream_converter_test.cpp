#include "audio-tap/stream_converter.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

namespace tarvik::tap {
namespace {

// `seconds` of a sine at `frequency_hz`, the same in every channel.
std::vector<float> tone(double frequency_hz, double rate_hz, std::uint32_t channels, double seconds,
                        double amplitude = 0.5) {
    const auto frames = static_cast<std::size_t>(seconds * rate_hz);
    std::vector<float> samples;
    samples.reserve(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * frequency_hz * static_cast<double>(i) / rate_hz));
        samples.insert(samples.end(), channels, value);
    }
    return samples;
}

// The amplitude (of full scale) of the component at `frequency_hz`, over the samples after the first 100.
double amplitude_at(const std::vector<std::int16_t>& pcm, double frequency_hz, double rate_hz) {
    double in_phase = 0;
    double quadrature = 0;
    const std::size_t skip = 100;
    for (std::size_t i = skip; i < pcm.size(); ++i) {
        const double angle = 2 * std::numbers::pi * frequency_hz * static_cast<double>(i) / rate_hz;
        in_phase += pcm[i] * std::cos(angle);
        quadrature += pcm[i] * std::sin(angle);
    }
    const auto count = static_cast<double>(pcm.size() - skip);
    return 2 * std::hypot(in_phase, quadrature) / count / 32768;
}

double rms(const std::vector<std::int16_t>& pcm) {
    double sum = 0;
    for (std::size_t i = 100; i < pcm.size(); ++i) {
        sum += static_cast<double>(pcm[i]) * pcm[i];
    }
    return std::sqrt(sum / static_cast<double>(pcm.size() - 100)) / 32768;
}

std::vector<std::int16_t> convert_whole(StreamConverter converter, const std::vector<float>& input) {
    std::vector<std::int16_t> out;
    converter.convert(input, out);
    return out;
}

struct RateCase {
    double input_rate_hz;
    std::uint32_t channels;
    double output_rate_hz;
};

TEST(StreamConverter, KeepsAToneAtEveryRatio) {
    for (const RateCase c :
         {RateCase{48000, 1, 16000}, RateCase{48000, 2, 16000}, RateCase{44100, 2, 16000},
          RateCase{16000, 1, 48000}, RateCase{96000, 6, 22050.5}, RateCase{16000, 1, 16000}}) {
        auto converter = StreamConverter::create(c.input_rate_hz, c.channels, c.output_rate_hz);
        ASSERT_TRUE(converter) << converter.error();
        const std::vector<std::int16_t> out =
            convert_whole(*converter, tone(1000, c.input_rate_hz, c.channels, 1));
        // What stays unconverted at the end is the filter's half width, under 2 ms.
        EXPECT_NEAR(static_cast<double>(out.size()), c.output_rate_hz, c.output_rate_hz * 0.002)
            << c.input_rate_hz << " -> " << c.output_rate_hz;
        EXPECT_NEAR(amplitude_at(out, 1000, c.output_rate_hz), 0.5, 0.005) << c.input_rate_hz;
        // Nothing else: the tone's share of the power is all of it, give or take the rounding to 16 bits.
        EXPECT_NEAR(rms(out), 0.5 / std::numbers::sqrt2, 0.004) << c.input_rate_hz;
    }
}

TEST(StreamConverter, RemovesWhatTheOutputRateCannotHold) {
    auto converter = StreamConverter::create(48000, 1, 16000);
    ASSERT_TRUE(converter);
    // Each would fold back below 8 kHz.
    for (const double frequency_hz : {10000.0, 12000.0, 23000.0}) {
        const std::vector<std::int16_t> out =
            convert_whole(*converter, tone(frequency_hz, 48000, 1, 0.5, 0.9));
        EXPECT_LT(rms(out), 0.9 * 1e-3) << frequency_hz;  // below -60 dB
    }
}

TEST(StreamConverter, PiecesGiveTheSameSamplesAsTheWhole) {
    const std::vector<float> input = tone(1000, 44100, 2, 0.3);
    auto whole = StreamConverter::create(44100, 2, 16000);
    auto pieces = StreamConverter::create(44100, 2, 16000);
    ASSERT_TRUE(whole && pieces);
    const std::vector<std::int16_t> expected = convert_whole(*whole, input);

    std::vector<std::int16_t> streamed;
    std::size_t offset = 0;
    // Piece sizes in samples, odd ones included: a trailing half frame is ignored, as documented, so only
    // whole frames are handed over here.
    for (std::size_t frames : {0, 1, 7, 882, 3, 441, 1000, 100000}) {
        const std::size_t count = std::min(frames * 2, input.size() - offset);
        pieces->convert(std::span{input}.subspan(offset, count), streamed);
        offset += count;
    }
    EXPECT_EQ(streamed, expected);
}

TEST(StreamConverter, ClampsToSixteenBitsAndSilencesNonFiniteSamples) {
    auto converter = StreamConverter::create(16000, 1, 16000);
    ASSERT_TRUE(converter);
    std::vector<float> input(200, 2.0F);
    input.insert(input.end(), 200, -2.0F);
    input.insert(input.end(), 200, NAN);
    input.insert(input.end(), 200, INFINITY);
    std::vector<std::int16_t> out;
    converter->convert(input, out);
    ASSERT_GE(out.size(), 700U);
    EXPECT_EQ(out[100], 32767);
    EXPECT_EQ(out[300], -32768);
    EXPECT_EQ(out[500], 0);
    EXPECT_EQ(out[700], 0);
}

TEST(StreamConverter, RefusesRatesItCannotTake) {
    const double nan = std::nan("");
    for (const RateCase c :
         {RateCase{48000, 1, 0}, RateCase{48000, 1, -16000}, RateCase{48000, 1, nan},
          RateCase{48000, 1, INFINITY}, RateCase{48000, 1, 999}, RateCase{48000, 1, 384001},
          RateCase{0, 1, 16000}, RateCase{nan, 1, 16000}, RateCase{384000, 1, 5999},
          RateCase{48000, 0, 16000}, RateCase{48000, 33, 16000}}) {
        EXPECT_FALSE(StreamConverter::create(c.input_rate_hz, c.channels, c.output_rate_hz))
            << c.input_rate_hz << " " << c.channels << " " << c.output_rate_hz;
    }
    EXPECT_TRUE(StreamConverter::create(384000, 32, 6000));
    EXPECT_TRUE(StreamConverter::create(1000, 1, 384000));
}

}  // namespace
}  // namespace tarvik::tap

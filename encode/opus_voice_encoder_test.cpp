#include "encode/opus_voice_encoder.hpp"

#include <opus.h>

#include <gtest/gtest.h>

#include <cmath>

#include "encode/ogg_muxer.hpp"

namespace tarvik::encode {
namespace {

TEST(OpusVoiceEncoder, EncodesAChunkAsFive20MsPacketsWithTheVoiceSettings) {
    auto encoder = OpusVoiceEncoder::create();
    ASSERT_TRUE(encoder) << encoder.error().display();
    EXPECT_EQ(encoder->channels(), 1);
    // libopus delays 16 kHz VoIP audio by 6.5 ms: the stream's pre-skip of 312 at 48 kHz.
    EXPECT_EQ(encoder->lookahead_samples(), 104U);
    EXPECT_EQ(pre_skip_for_lookahead(encoder->lookahead_samples()), 312);

    std::vector<std::int16_t> chunk(kChunkSamples);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        chunk[i] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 16000));
    }
    auto packets = encoder->encode_chunk(chunk);
    ASSERT_TRUE(packets) << packets.error().display();
    ASSERT_EQ(packets->size(), kFramesPerChunk);
    for (const auto& packet : *packets) {
        ASSERT_FALSE(packet.empty());
        EXPECT_LE(packet.size(), 32000 / 8 / 50 * 2U) << "a 20 ms packet near 32 kbit/s";
        EXPECT_EQ(opus_packet_get_nb_samples(packet.data(), static_cast<opus_int32>(packet.size()), 48000),
                  960);
        EXPECT_EQ(opus_packet_get_nb_channels(packet.data()), 1);
    }
}

TEST(OpusVoiceEncoder, FailuresNameTheCallAndLibopusText) {
    const struct {
        VoiceEncoderSettings settings;
        const char* display;
    } cases[] = {
        {{.rate_hz = 44100}, "opus: opus_encoder_create: invalid argument"},
        {{.bitrate_bps = -7}, "opus: opus_encoder_ctl(OPUS_SET_BITRATE_REQUEST): invalid argument"},
        {{.signal = 42}, "opus: opus_encoder_ctl(OPUS_SET_SIGNAL_REQUEST): invalid argument"},
    };
    for (const auto& c : cases) {
        const auto encoder = OpusVoiceEncoder::create(c.settings);
        ASSERT_FALSE(encoder);
        EXPECT_EQ(encoder.error().display(), c.display);
    }
}

TEST(OpusVoiceEncoder, ChunkOfTheWrongLengthIsRefused) {
    auto encoder = OpusVoiceEncoder::create();
    ASSERT_TRUE(encoder);
    const auto packets = encoder->encode_chunk(std::vector<std::int16_t>(kChunkSamples - 1));
    ASSERT_FALSE(packets);
    EXPECT_EQ(packets.error().display(), "expected 1600 samples, got 1599");
}

TEST(EncodeError, UnnamedLibopusCodesBecomeUnknownError) {
    EXPECT_EQ(opus_call_failed("opus_encode", -3), (EncodeError{OpusCallFailed{"opus_encode", -3}}));
    EXPECT_EQ(opus_call_failed("opus_encode", -7).display(), "opus: opus_encode: memory allocation failed");
    for (const int code : {-8, -42, 0, 5}) {
        const auto error = opus_call_failed("opus_encode", code);
        EXPECT_EQ(std::get<OpusCallFailed>(error.reason).code, -8);
        EXPECT_EQ(error.display(), "opus: opus_encode: unknown error");
    }
}

}  // namespace
}  // namespace tarvik::encode

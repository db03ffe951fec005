#include "encode/opus_voice_encoder.hpp"

#include <opus.h>

#include <array>

namespace tarvik::encode {

void OpusVoiceEncoder::Destroy::operator()(OpusEncoder* encoder) const {
    opus_encoder_destroy(encoder);
}

OpusVoiceEncoder::OpusVoiceEncoder(std::unique_ptr<OpusEncoder, Destroy> encoder, int channels,
                                   std::uint32_t lookahead_samples)
    : encoder_(std::move(encoder)), channels_(channels), lookahead_samples_(lookahead_samples) {}

std::expected<OpusVoiceEncoder, EncodeError> OpusVoiceEncoder::create(const VoiceEncoderSettings& settings) {
    int error = OPUS_OK;
    std::unique_ptr<OpusEncoder, Destroy> encoder(
        opus_encoder_create(settings.rate_hz, settings.channels, settings.application, &error));
    if (encoder == nullptr || error != OPUS_OK) {
        // No encoder and no error code folds to "unknown error" like any code libopus does not name.
        return std::unexpected(opus_call_failed("opus_encoder_create", error));
    }
    if (const int code = opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(settings.bitrate_bps));
        code != OPUS_OK) {
        return std::unexpected(opus_call_failed("opus_encoder_ctl(OPUS_SET_BITRATE_REQUEST)", code));
    }
    if (const int code = opus_encoder_ctl(encoder.get(), OPUS_SET_SIGNAL(settings.signal)); code != OPUS_OK) {
        return std::unexpected(opus_call_failed("opus_encoder_ctl(OPUS_SET_SIGNAL_REQUEST)", code));
    }
    opus_int32 lookahead = 0;
    if (const int code = opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead)); code != OPUS_OK) {
        return std::unexpected(opus_call_failed("opus_encoder_ctl(OPUS_GET_LOOKAHEAD_REQUEST)", code));
    }
    const bool lookahead_fits = lookahead >= 0 && lookahead <= 65535;
    return OpusVoiceEncoder(std::move(encoder), settings.channels,
                            lookahead_fits ? static_cast<std::uint32_t>(lookahead) : 0);
}

std::expected<std::vector<OpusPacket>, EncodeError> OpusVoiceEncoder::encode_chunk(
    std::span<const std::int16_t> chunk) {
    if (chunk.size() != kChunkSamples) {
        return std::unexpected(EncodeError{SampleCountMismatch{kChunkSamples, chunk.size()}});
    }
    const std::size_t frame_values = kFrameSamples;
    const int samples_per_channel = static_cast<int>(frame_values / static_cast<std::size_t>(channels_));
    std::vector<OpusPacket> packets;
    packets.reserve(kFramesPerChunk);
    std::array<unsigned char, kMaxPacketBytes> buffer{};
    for (std::size_t frame = 0; frame < kFramesPerChunk; ++frame) {
        const opus_int32 length = opus_encode(encoder_.get(), chunk.data() + frame * frame_values,
                                              samples_per_channel, buffer.data(), buffer.size());
        if (length < 0) {
            return std::unexpected(opus_call_failed("opus_encode", length));
        }
        packets.emplace_back(buffer.begin(), buffer.begin() + length);
    }
    return packets;
}

}  // namespace tarvik::encode

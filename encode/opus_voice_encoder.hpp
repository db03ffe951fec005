// The libopus encoder of a lecture: 16 kHz mono speech at 32 kbit/s, fed one 100 ms chunk at a time.
//
// Threads: an encoder belongs to one thread at a time (the pipeline thread during a lecture); it may be
// moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "encode/encode_error.hpp"
#include "encode/encoded_audio.hpp"

struct OpusEncoder;

namespace tarvik::encode {

using capture::kSampleRateHz;
// 100 ms at 16 kHz, cut into five 20 ms frames of 320 samples: one Opus packet each.
inline constexpr std::size_t kChunkSamples = 1600;
inline constexpr std::size_t kFrameSamples = 320;
inline constexpr std::size_t kFramesPerChunk = kChunkSamples / kFrameSamples;
// No 20 ms packet at 32 kbit/s comes near this; it is the usual network MTU bound.
inline constexpr std::size_t kMaxPacketBytes = 1500;

struct VoiceEncoderSettings {
    int rate_hz = kSampleRateHz;
    int channels = 1;
    int application = 2048;  // OPUS_APPLICATION_VOIP
    int bitrate_bps = 32000;
    int signal = 3001;  // OPUS_SIGNAL_VOICE
};

class OpusVoiceEncoder {
  public:
    // Creates the encoder and sets, in this order, the bitrate and the signal, then reads the lookahead back.
    static std::expected<OpusVoiceEncoder, EncodeError> create(const VoiceEncoderSettings& settings = {});

    // The encoder's delay in input samples; 0 when libopus reports a value outside 0..65535.
    std::uint32_t lookahead_samples() const { return lookahead_samples_; }
    int channels() const { return channels_; }

    // Encodes one chunk of kChunkSamples samples (interleaved when channels > 1) as kFramesPerChunk packets.
    std::expected<std::vector<OpusPacket>, EncodeError> encode_chunk(std::span<const std::int16_t> chunk);

  private:
    struct Destroy {
        void operator()(OpusEncoder* encoder) const;
    };
    OpusVoiceEncoder(std::unique_ptr<OpusEncoder, Destroy> encoder, int channels,
                     std::uint32_t lookahead_samples);

    std::unique_ptr<OpusEncoder, Destroy> encoder_;
    int channels_;
    std::uint32_t lookahead_samples_;
};

}  // namespace tarvik::encode

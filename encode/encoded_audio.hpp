// What the mixer hands the session transport: Opus packets of 100 ms chunks and the speech marks between
// them.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace tarvik::encode {

// One Opus packet: 20 ms of 16 kHz mono audio.
using OpusPacket = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kPacketDurationMs = 20;

// Speech begins at the start of the chunk at at_ms.
struct SpeechStart {
    std::uint64_t at_ms;
    bool operator==(const SpeechStart&) const = default;
};
// The five packets of one chunk; packet i starts at start_ms + 20 × i.
struct Packets {
    std::vector<OpusPacket> packets;
    std::uint64_t start_ms;
    bool operator==(const Packets&) const = default;
};
// Speech ended at at_ms.
struct SpeechEnd {
    std::uint64_t at_ms;
    bool operator==(const SpeechEnd&) const = default;
};

using EncodedAudio = std::variant<SpeechStart, Packets, SpeechEnd>;

}  // namespace tarvik::encode

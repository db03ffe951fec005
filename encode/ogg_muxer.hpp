// The Ogg Opus stream of one live session connection, cut into WebSocket messages.
//
// One OggMuxer exists per connection: a fresh serial, the OpusHead and OpusTags pages once, page sequence and
// granule position from 0, and no end-of-stream page ever (the stream is live until the connection ends).
// The muxer does no I/O; it appends the messages to send to a list the caller passes in.
//
// Threads: an OggMuxer is a plain value owned by the session task; it takes no lock and shares nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "encode/encoded_audio.hpp"

namespace tarvik::encode {

struct TextMessage {
    std::string text;
    bool operator==(const TextMessage&) const = default;
};
struct BinaryMessage {
    std::vector<std::uint8_t> bytes;
    bool operator==(const BinaryMessage&) const = default;
};
// One WebSocket message: a text frame (JSON) or a binary frame (Ogg pages).
using WsMessage = std::variant<TextMessage, BinaryMessage>;

// Granule positions count 48 kHz samples whatever the input rate.
inline constexpr std::uint32_t kGranuleRateHz = 48000;
// 255 × 255 − 1: the largest packet whose lacing run (length / 255 + 1 values) fits the 255 values of one
// page.
inline constexpr std::size_t kMaxOggPacketBytes = 65024;
inline constexpr std::size_t kMaxLacingValues = 255;

// What the OpusHead and OpusTags headers say about the stream.
struct OpusStreamHeader {
    std::string vendor;               // OpusTags vendor string: libopus's version string
    std::uint32_t input_rate_hz = 0;  // OpusHead input sample rate
    std::uint16_t pre_skip = 0;       // OpusHead pre-skip, in 48 kHz samples
};

// The pre-skip for an encoder lookahead counted in 16 kHz samples: three times it at 48 kHz, and 65535 when
// that does not fit the header's 16 bits.
std::uint16_t pre_skip_for_lookahead(std::uint32_t lookahead_samples_16k);

// A new random serial for each connection's stream, so a peer can tell the streams apart.
std::uint32_t draw_stream_serial();

class OggMuxer {
  public:
    OggMuxer(OpusStreamHeader header, std::uint32_t serial, std::uint64_t timeline_offset_ms);

    // One batch of packets, the first starting at start_ms on the local audio clock (later ones 20 ms apart).
    // Appends, in order: a speaking-false vad frame before the connection's first audio (unless a vad frame
    // was sent already), the two header pages once per connection (one binary message each), and one binary
    // message holding every audio page of the batch. An empty batch appends nothing. A packet over
    // kMaxOggPacketBytes, or one whose sample count libopus cannot read, drops the batch's audio (what was
    // appended before it stays).
    void mux_packets(std::uint64_t start_ms, std::span<const OpusPacket> packets,
                     std::vector<WsMessage>& out);
    void mux_packets(std::uint64_t start_ms, std::span<const std::span<const std::uint8_t>> packets,
                     std::vector<WsMessage>& out);

    // The OpusHead page (beginning of stream) and the OpusTags page, the first time; empty after that.
    std::vector<std::vector<std::uint8_t>> opus_header_pages();

    // Appends a vad text frame with at_ms = local_at_ms + the timeline offset (saturating, never wrapping)
    // and records it as the last one sent. The session task calls it for speech starts and ends; the rules
    // for when are its own.
    void append_vad_frame(bool speaking, std::uint64_t local_at_ms, std::vector<WsMessage>& out);

    // Speech state of the stream as the session task last marked it.
    bool speaking() const { return speaking_; }
    void set_speaking(bool speaking) { speaking_ = speaking; }
    // The speaking value of the last vad frame sent on this connection, and whether any was sent.
    bool vad_speaking() const { return vad_speaking_; }
    bool vad_sent() const { return vad_sent_; }

    // Packets written into audio pages since the last call; resets the count.
    std::uint64_t take_packets_muxed();

    std::uint32_t serial() const { return serial_; }
    std::uint64_t timeline_offset_ms() const { return timeline_offset_ms_; }

  private:
    template <typename Packet>
    void mux(std::uint64_t start_ms, std::span<const Packet> packets, std::vector<WsMessage>& out);
    template <typename Packet>
    void write_page(std::vector<std::uint8_t>& buffer, std::uint8_t header_type,
                    std::span<const Packet> packets, std::uint64_t samples_48k);

    OpusStreamHeader header_;
    std::uint64_t granule_ = 0;
    std::uint32_t serial_;
    std::uint32_t sequence_ = 0;
    bool headers_sent_ = false;
    std::uint64_t packets_muxed_ = 0;
    std::uint64_t timeline_offset_ms_;
    bool speaking_ = false;
    bool vad_speaking_ = false;
    bool vad_sent_ = false;
};

}  // namespace tarvik::encode

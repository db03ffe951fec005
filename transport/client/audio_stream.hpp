// One connection's audio as WebSocket messages: the muxer's Ogg pages in binary messages, and the vad
// messages that tell the service where the audio begins and where speech starts and ends, on the session's
// timeline (local audio ms plus the connection's timeline offset, saturating rather than wrapping).
//
// Threads: a plain value owned by the session task, like the muxer inside it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encode/encoded_audio.hpp"
#include "encode/ogg_muxer.hpp"
#include "transport/client/outgoing_message.hpp"

namespace tarvik::transport {

class AudioStream {
  public:
    AudioStream(encode::OggMuxer muxer, std::uint64_t timeline_offset_ms);

    // One batch of packets, the first starting at start_ms on the local audio clock. Before the connection's
    // first audio comes a speaking-false vad message (unless a vad message was sent already): it tells the
    // service where the connection's audio begins. Then the muxer's pages, one binary message per entry.
    void packets(std::uint64_t start_ms, std::span<const encode::OpusPacket> packets,
                 std::vector<OutgoingMessage>& out);
    void packets(std::uint64_t start_ms, std::span<const std::span<const std::uint8_t>> packets,
                 std::vector<OutgoingMessage>& out);

    // A speech start or end: marks the stream's speech state and sends a vad message when it differs from the
    // last one sent on this connection.
    void speech_mark(bool speaking, std::uint64_t local_at_ms, std::vector<OutgoingMessage>& out);
    // Appends a vad message and records it as the last one sent.
    void vad(bool speaking, std::uint64_t local_at_ms, std::vector<OutgoingMessage>& out);

    // Speech state of the stream as the session task last marked it.
    bool speaking() const { return speaking_; }
    void set_speaking(bool speaking) { speaking_ = speaking; }
    // The speaking value of the last vad message sent on this connection.
    bool vad_speaking() const { return vad_speaking_; }

    // Packets written into audio pages since the last call; resets the count.
    std::uint64_t take_packets_sent();

  private:
    template <typename Packet>
    void append_packets(std::uint64_t start_ms, std::span<const Packet> packets,
                        std::vector<OutgoingMessage>& out);

    encode::OggMuxer muxer_;
    std::uint64_t timeline_offset_ms_;
    std::uint64_t packets_sent_ = 0;
    bool speaking_ = false;
    bool vad_speaking_ = false;
    bool vad_sent_ = false;
};

}  // namespace tarvik::transport

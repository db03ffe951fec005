// The Ogg Opus stream of one live session connection, as Ogg pages.
//
// One OggMuxer exists per connection: a fresh serial, the OpusHead and OpusTags pages once, page sequence and
// granule position from 0, and no end-of-stream page ever (the stream is live until the connection ends).
// The muxer does no I/O and knows nothing of WebSocket messages; it appends pages to a list the caller passes
// in, each entry meant to travel as one binary message.
//
// Threads: an OggMuxer is a plain value owned by the session task; it takes no lock and shares nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encode/encoded_audio.hpp"

namespace tarvik::encode {

// Whole Ogg pages, one after the other.
using OggPages = std::vector<std::uint8_t>;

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
    OggMuxer(OpusStreamHeader header, std::uint32_t serial);

    // One batch of packets. Appends, in order: the two header pages once per stream (one entry each), and one
    // entry holding every audio page of the batch. An empty batch appends nothing. A packet over
    // kMaxOggPacketBytes, or one whose sample count libopus cannot read, drops the batch's audio (header
    // pages appended before it stay). Returns the number of packets written into audio pages: the batch's
    // size, or 0 when it was dropped.
    std::size_t mux_packets(std::span<const OpusPacket> packets, std::vector<OggPages>& out);
    std::size_t mux_packets(std::span<const std::span<const std::uint8_t>> packets,
                            std::vector<OggPages>& out);

  private:
    template <typename Packet>
    std::size_t mux(std::span<const Packet> packets, std::vector<OggPages>& out);
    // The OpusHead page (beginning of stream) and the OpusTags page, the first time; nothing after that.
    void append_header_pages(std::vector<OggPages>& out);
    template <typename Packet>
    void write_page(OggPages& buffer, std::uint8_t header_type, std::span<const Packet> packets,
                    std::uint64_t samples_48k);

    OpusStreamHeader header_;
    std::uint64_t granule_ = 0;
    std::uint32_t serial_;
    std::uint32_t sequence_ = 0;
    bool headers_sent_ = false;
};

}  // namespace tarvik::encode

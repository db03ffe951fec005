/*
 * Turns batches of Opus packets into Ogg pages whose granule position and sequence number run on
 * from batch to batch. Both public overloads share one template, which emits the header pages if
 * they are still due, checks the whole batch, then packs packets greedily into pages. Granule and
 * sequence advance only while a page is written, so pages must be written in stream order.
 */
#include "encode/ogg_muxer.hpp"

#include <opus.h>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

#include "encode/ogg_crc.hpp"

namespace tarvik::encode {
namespace {

constexpr std::uint8_t kHeaderTypeContinuation = 0;
constexpr std::uint8_t kHeaderTypeBeginOfStream = 2;
constexpr std::size_t kPageHeaderBytes = 27;
// The fields ahead of the checksum take 4 + 1 + 1 + 8 + 4 + 4 = 22 bytes; this must match the
// order of writes in write_page.
constexpr std::size_t kCrcOffset = 22;

// The two overloads let the mux and write_page templates read owned packets and borrowed slices
// alike.
std::span<const std::uint8_t> bytes_of(const OpusPacket& packet) {
    return packet;
}
std::span<const std::uint8_t> bytes_of(std::span<const std::uint8_t> packet) {
    return packet;
}

// The extra value ends the packet even when its length is a multiple of 255: 255 bytes take two
// values, 255 and 0.
std::size_t lacing_run(std::size_t packet_bytes) {
    return packet_bytes / 255 + 1;
}

void put_le(std::vector<std::uint8_t>& buffer, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        buffer.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void put_text(std::vector<std::uint8_t>& buffer, std::string_view text) {
    buffer.insert(buffer.end(), text.begin(), text.end());
}

OpusPacket opus_head_packet(const OpusStreamHeader& header) {
    OpusPacket packet;
    put_text(packet, "OpusHead");
    packet.push_back(1);  // version
    packet.push_back(1);  // output channel count
    put_le(packet, header.pre_skip, 2);
    put_le(packet, header.input_rate_hz, 4);
    put_le(packet, 0, 2);  // output gain
    packet.push_back(0);   // channel mapping family
    return packet;
}

OpusPacket opus_tags_packet(const OpusStreamHeader& header) {
    OpusPacket packet;
    put_text(packet, "OpusTags");
    // A vendor string too long for the 32-bit length field is written as an empty one, so length
    // and text still agree.
    if (header.vendor.size() > std::numeric_limits<std::uint32_t>::max()) {
        put_le(packet, 0, 4);
    } else {
        put_le(packet, header.vendor.size(), 4);
        put_text(packet, header.vendor);
    }
    put_le(packet, 0, 4);  // user comment list length
    return packet;
}

}  // namespace

std::uint16_t pre_skip_for_lookahead(std::uint32_t lookahead_samples_16k) {
    // Multiplying in 64 bits keeps a large lookahead from wrapping below the cap.
    const std::uint64_t pre_skip = std::uint64_t{3} * lookahead_samples_16k;
    return pre_skip > std::numeric_limits<std::uint16_t>::max() ? std::numeric_limits<std::uint16_t>::max()
                                                                : static_cast<std::uint16_t>(pre_skip);
}

std::uint32_t draw_stream_serial() {
    return std::random_device{}();
}

OggMuxer::OggMuxer(OpusStreamHeader header, std::uint32_t serial)
    : header_(std::move(header)), serial_(serial) {}

std::size_t OggMuxer::mux_packets(std::span<const OpusPacket> packets, std::vector<OggPages>& out) {
    return mux(packets, out);
}

std::size_t OggMuxer::mux_packets(std::span<const std::span<const std::uint8_t>> packets,
                                  std::vector<OggPages>& out) {
    return mux(packets, out);
}

template <typename Packet>
std::size_t OggMuxer::mux(std::span<const Packet> packets, std::vector<OggPages>& out) {
    if (packets.empty()) {
        return 0;
    }
    // Runs before the packet checks, so a batch that is dropped still uses up the header pages and
    // sequence numbers 0 and 1.
    append_header_pages(out);

    // Every packet is checked before any page is built, so a bad packet leaves granule and sequence
    // untouched.
    std::vector<std::uint64_t> samples_48k(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto bytes = bytes_of(packets[i]);
        // Also keeps the length within opus_int32 for the cast below.
        if (bytes.size() > kMaxOggPacketBytes) {
            return 0;
        }
        const int samples = opus_packet_get_nb_samples(bytes.data(), static_cast<opus_int32>(bytes.size()),
                                                       static_cast<opus_int32>(kGranuleRateHz));
        if (samples < 0) {
            return 0;
        }
        samples_48k[i] = static_cast<std::uint64_t>(samples);
    }

    std::size_t payload_bytes = 0;
    for (const auto& packet : packets) {
        payload_bytes += bytes_of(packet).size();
    }
    OggPages pages;
    // An upper bound, so the buffer doesn't grow while pages are built: payload, full lacing
    // values, and per packet one closing value and one page header, as if each had its own page.
    pages.reserve(payload_bytes + payload_bytes / 255 + packets.size() * (kPageHeaderBytes + 1));
    std::size_t page_first = 0;
    std::size_t lacing_values = 0;
    std::uint64_t page_samples = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::size_t run = lacing_run(bytes_of(packets[i]).size());
        // Closes the page before packet i when its run would not fit. A single run is at most 255,
        // so this can't fire on an empty page. With runs of 118, two make 236 and a third would
        // make 354, so it starts a new page.
        if (lacing_values + run > kMaxLacingValues) {
            write_page(pages, kHeaderTypeContinuation, packets.subspan(page_first, i - page_first),
                       page_samples);
            page_first = i;
            lacing_values = 0;
            page_samples = 0;
        }
        lacing_values += run;
        page_samples += samples_48k[i];
    }
    // The last packet is still pending here, so this page is never empty.
    write_page(pages, kHeaderTypeContinuation, packets.subspan(page_first), page_samples);
    out.push_back(std::move(pages));
    return packets.size();
}

void OggMuxer::append_header_pages(std::vector<OggPages>& out) {
    if (headers_sent_) {
        return;
    }
    headers_sent_ = true;
    const OpusPacket head[] = {opus_head_packet(header_)};
    const OpusPacket tags[] = {opus_tags_packet(header_)};
    write_page(out.emplace_back(), kHeaderTypeBeginOfStream, std::span<const OpusPacket>(head), 0);
    write_page(out.emplace_back(), kHeaderTypeContinuation, std::span<const OpusPacket>(tags), 0);
}

template <typename Packet>
void OggMuxer::write_page(OggPages& buffer, std::uint8_t header_type, std::span<const Packet> packets,
                          std::uint64_t samples_48k) {
    // Added before the header is written, because the granule position counts the samples up to
    // the end of this page.
    granule_ += samples_48k;
    // Kept as an offset, since appending may move the buffer's storage.
    const std::size_t page_start = buffer.size();
    std::size_t lacing_values = 0;
    for (const auto& packet : packets) {
        lacing_values += lacing_run(bytes_of(packet).size());
    }

    put_text(buffer, "OggS");
    buffer.push_back(0);  // stream structure version
    buffer.push_back(header_type);
    put_le(buffer, granule_, 8);
    put_le(buffer, serial_, 4);
    put_le(buffer, sequence_++, 4);
    put_le(buffer, 0, 4);  // checksum, filled in below
    buffer.push_back(static_cast<std::uint8_t>(lacing_values));
    for (const auto& packet : packets) {
        const std::size_t size = bytes_of(packet).size();
        // A value of 255 means the packet goes on; the remainder below 255 ends it. For 300 bytes
        // that gives 255, 45.
        buffer.insert(buffer.end(), size / 255, std::uint8_t{255});
        buffer.push_back(static_cast<std::uint8_t>(size % 255));
    }
    for (const auto& packet : packets) {
        const auto bytes = bytes_of(packet);
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    }

    // Starts at this page because the buffer may already hold earlier ones. The checksum field
    // must still be zero at this point.
    const std::uint32_t crc = ogg_crc32(std::span(buffer).subspan(page_start));
    for (int i = 0; i < 4; ++i) {
        buffer[page_start + kCrcOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
}

}  // namespace tarvik::encode

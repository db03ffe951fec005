#include "transport/client/audio_stream.hpp"

#include <utility>

#include "transport/protocol/client_message.hpp"

namespace tarvik::transport {

AudioStream::AudioStream(encode::OggMuxer muxer, std::uint64_t timeline_offset_ms)
    : muxer_(std::move(muxer)), timeline_offset_ms_(timeline_offset_ms) {}

void AudioStream::packets(std::uint64_t start_ms, std::span<const encode::OpusPacket> packets,
                          std::vector<OutgoingMessage>& out) {
    append_packets(start_ms, packets, out);
}

void AudioStream::packets(std::uint64_t start_ms, std::span<const std::span<const std::uint8_t>> packets,
                          std::vector<OutgoingMessage>& out) {
    append_packets(start_ms, packets, out);
}

template <typename Packet>
void AudioStream::append_packets(std::uint64_t start_ms, std::span<const Packet> packets,
                                 std::vector<OutgoingMessage>& out) {
    if (packets.empty()) {
        return;
    }
    if (!vad_sent_) {
        // vad_speaking stays false: the message only tells the service where the connection's audio begins.
        vad(false, start_ms, out);
    }
    std::vector<encode::OggPages> pages;
    packets_sent_ += muxer_.mux_packets(packets, pages);
    for (const auto& entry : pages) {
        out.push_back({OutgoingMessage::Kind::binary, std::string(entry.begin(), entry.end())});
    }
}

void AudioStream::speech_mark(bool speaking, std::uint64_t local_at_ms, std::vector<OutgoingMessage>& out) {
    speaking_ = speaking;
    if (vad_speaking_ != speaking) {
        vad(speaking, local_at_ms, out);
    }
}

void AudioStream::vad(bool speaking, std::uint64_t local_at_ms, std::vector<OutgoingMessage>& out) {
    vad_speaking_ = speaking;
    vad_sent_ = true;
    // A vad message carries no text, so it is always written.
    out.push_back({OutgoingMessage::Kind::text,
                   *protocol::serialize_client_message(protocol::client::Vad{
                       speaking, protocol::to_session_time(local_at_ms, timeline_offset_ms_)})});
}

std::uint64_t AudioStream::take_packets_sent() {
    return std::exchange(packets_sent_, 0);
}

}  // namespace tarvik::transport

#include "transport/client/audio_stream.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tarvik::transport {
namespace {

// A 20 ms SILK wideband packet (TOC 0x48) with some payload.
encode::OpusPacket packet_of(std::size_t bytes) {
    encode::OpusPacket packet(bytes, 0x5a);
    packet[0] = 0x48;
    return packet;
}

AudioStream make_stream(std::uint64_t timeline_offset_ms) {
    return AudioStream(encode::OggMuxer({"libopus 1.3.1", 16000, 312}, 0x1234abcd), timeline_offset_ms);
}

// Text messages as they are, "<pages>" for binary messages.
std::vector<std::string> describe(const std::vector<OutgoingMessage>& out) {
    std::vector<std::string> lines;
    for (const auto& message : out) {
        lines.push_back(message.kind == OutgoingMessage::Kind::text ? message.payload : "<pages>");
    }
    return lines;
}

TEST(AudioStream, FirstBatchCarriesVadFrameHeaderPagesAndOneAudioMessage) {
    AudioStream stream = make_stream(40000);
    const std::vector<encode::OpusPacket> packets(5, packet_of(80));
    std::vector<OutgoingMessage> out;
    stream.packets(1200, packets, out);
    EXPECT_EQ(describe(out), (std::vector<std::string>{R"({"type":"vad","speaking":false,"at_ms":41200})",
                                                       "<pages>", "<pages>", "<pages>"}));
    EXPECT_FALSE(stream.vad_speaking());
    EXPECT_EQ(stream.take_packets_sent(), 5U);
    EXPECT_EQ(stream.take_packets_sent(), 0U);

    // Later batches are one binary message.
    out.clear();
    stream.packets(1300, packets, out);
    EXPECT_EQ(describe(out), (std::vector<std::string>{"<pages>"}));
}

TEST(AudioStream, EmptyBatchSendsNothing) {
    AudioStream stream = make_stream(0);
    std::vector<OutgoingMessage> out;
    stream.packets(0, std::span<const encode::OpusPacket>{}, out);
    EXPECT_TRUE(out.empty());

    const encode::OpusPacket packets[] = {packet_of(40)};
    stream.packets(100, packets, out);
    EXPECT_EQ(out.size(), 4U);
}

TEST(AudioStream, EarlierVadFrameReplacesTheSpeakingFalseFrame) {
    AudioStream stream = make_stream(std::numeric_limits<std::uint64_t>::max() - 10);
    std::vector<OutgoingMessage> out;
    stream.vad(true, 500, out);
    // The timeline offset is added with saturation rather than wrapping past zero.
    EXPECT_EQ(describe(out),
              (std::vector<std::string>{R"({"type":"vad","speaking":true,"at_ms":18446744073709551615})"}));
    EXPECT_TRUE(stream.vad_speaking());

    out.clear();
    const encode::OpusPacket packets[] = {packet_of(40)};
    stream.packets(500, packets, out);
    EXPECT_EQ(describe(out), (std::vector<std::string>{"<pages>", "<pages>", "<pages>"}));
}

TEST(AudioStream, SpeechMarksSendVadOnlyWhenTheStateChanges) {
    AudioStream stream = make_stream(1000);
    std::vector<OutgoingMessage> out;
    stream.speech_mark(false, 10, out);  // the last vad sent is already speaking-false
    EXPECT_TRUE(out.empty());
    stream.speech_mark(true, 20, out);
    stream.speech_mark(true, 30, out);
    stream.speech_mark(false, 40, out);
    EXPECT_EQ(describe(out), (std::vector<std::string>{R"({"type":"vad","speaking":true,"at_ms":1020})",
                                                       R"({"type":"vad","speaking":false,"at_ms":1040})"}));
    EXPECT_FALSE(stream.speaking());
}

}  // namespace
}  // namespace tarvik::transport

#include "transport/client/replay_buffer.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tarvik::transport {
namespace {

// A valid 20 ms Opus packet (SILK wide-band TOC) tagged with its start time so tests can tell them apart.
encode::OpusPacket packet_at(std::uint64_t at_ms) {
    return {0x48, static_cast<std::uint8_t>(at_ms / 20), static_cast<std::uint8_t>(at_ms / 20 >> 8)};
}

encode::Packets chunk(std::uint64_t start_ms, int count = 5) {
    encode::Packets batch{{}, start_ms};
    for (int i = 0; i < count; ++i) {
        batch.packets.push_back(packet_at(start_ms + 20 * static_cast<std::uint64_t>(i)));
    }
    return batch;
}

// The replay list as text: "S@t" speech start, "E@t" speech end, "t" a packet.
std::string describe(const ReplayList& list) {
    std::string text;
    for (const auto& item : list.items) {
        if (!text.empty()) {
            text += ' ';
        }
        if (auto* start = std::get_if<ReplayList::SpeechStart>(&item)) {
            text += "S@" + std::to_string(start->at_ms);
        } else if (auto* end = std::get_if<ReplayList::SpeechEnd>(&item)) {
            text += "E@" + std::to_string(end->at_ms);
        } else {
            text += std::to_string(std::get<ReplayList::Packet>(item).at_ms);
        }
    }
    return text;
}

TEST(ReplayBuffer, EvictsWhatEndedAWindowBeforeTheNewestAndRemembersTheSpeechState) {
    ReplayBuffer buffer(200);
    buffer.push(encode::SpeechStart{0});
    buffer.push(chunk(0));
    buffer.push(chunk(100));
    // Newest end 200, cutoff 0: the start mark at 0 goes, every packet stays.
    EXPECT_EQ(buffer.entries().size(), 10u);
    EXPECT_TRUE(buffer.speaking_at_eviction());
    EXPECT_EQ(buffer.evicted_end_ms(), 0u);
    buffer.push(chunk(200));
    // Newest end 300, cutoff 100: packets 0..80 are gone too.
    EXPECT_EQ(buffer.evicted_end_ms(), 100u);
    EXPECT_EQ(ReplayBuffer::end_ms(buffer.entries().front()), 120u);
    buffer.push(encode::SpeechEnd{300});
    EXPECT_FALSE(buffer.speaking_now());
    EXPECT_EQ(*buffer.newest_end_ms(), 300u);
}

TEST(ReplayBuffer, TrimKeepsTheLastStretch) {
    ReplayBuffer buffer(120'000);
    for (std::uint64_t t = 0; t < 60'000; t += 100) {
        buffer.push(chunk(t));
    }
    buffer.trim_to_last(30'000);
    EXPECT_EQ(buffer.evicted_end_ms(), 30'000u);
    EXPECT_EQ(std::get<ReplayBuffer::Packet>(buffer.entries().front()).at_ms, 30'000u);

    ReplayBuffer empty(1000);
    empty.trim_to_last(30'000);
    EXPECT_TRUE(empty.entries().empty());
    EXPECT_EQ(empty.evicted_end_ms(), 0u);
}

TEST(ReplayList, RebuildsSpeechMarksAroundTheUnacknowledgedPackets) {
    struct Case {
        const char* name;
        std::vector<encode::EncodedAudio> items;
        std::uint64_t acked_ms;
        const char* expected;
        std::uint64_t replayed_ms;
    };
    const Case cases[] = {
        {"all acknowledged", {chunk(0)}, 100, "", 0},
        {"speech running across the acknowledged point",
         {encode::SpeechStart{0}, chunk(0, 2)},
         20,
         "S@20 20",
         20},
        {"speech that ended before the first unacknowledged packet leaves no marks",
         {encode::SpeechStart{0}, chunk(0, 1), encode::SpeechEnd{20}, chunk(20, 2)},
         20,
         "20 40",
         40},
        {"two starts without an end between them",
         {encode::SpeechStart{0}, chunk(0, 2), encode::SpeechStart{40}, chunk(40, 1)},
         0,
         "S@0 0 20 E@40 S@40 40",
         60},
        {"an end closes an open run once",
         {encode::SpeechStart{0}, chunk(0, 1), encode::SpeechEnd{20}, encode::SpeechEnd{30}, chunk(20, 1)},
         0,
         "S@0 0 E@20 20",
         40},
    };
    for (const auto& c : cases) {
        ReplayBuffer buffer(120'000);
        for (const auto& item : c.items) {
            buffer.push(item);
        }
        const auto list = build_replay_list(buffer, c.acked_ms);
        EXPECT_EQ(describe(list), c.expected) << c.name;
        EXPECT_EQ(list.replayed_ms, c.replayed_ms) << c.name;
    }
}

TEST(ReplayList, SpeechStateFromEvictedMarksOpensTheReplay) {
    ReplayBuffer buffer(100);
    buffer.push(encode::SpeechStart{0});
    buffer.push(chunk(0));
    buffer.push(chunk(100));  // evicts the mark and the first chunk
    EXPECT_EQ(describe(build_replay_list(buffer, 0)).substr(0, 12), "S@100 100 12");
}

TEST(ReplayMux, GroupsPacketsByChunkAndTurnsMarksIntoVadFrames) {
    ReplayBuffer buffer(120'000);
    buffer.push(chunk(0, 5));
    buffer.push(chunk(100, 1));
    buffer.push(encode::SpeechStart{120});
    buffer.push(chunk(120, 1));
    buffer.push(encode::SpeechEnd{140});
    const auto list = build_replay_list(buffer, 0);

    AudioStream stream(encode::OggMuxer({"test", 16000, 312}, 7), 1000);
    std::vector<OutgoingMessage> out;
    mux_replay_list(list, stream, out);
    std::vector<std::string> kinds;
    for (const auto& message : out) {
        kinds.push_back(message.kind == OutgoingMessage::Kind::text ? message.payload : "pages");
    }
    const std::vector<std::string> expected = {
        R"({"type":"vad","speaking":false,"at_ms":1000})",
        "pages",  // OpusHead
        "pages",  // OpusTags
        "pages",  // packets 0..80
        "pages",  // packet 100
        R"({"type":"vad","speaking":true,"at_ms":1120})",
        "pages",  // packet 120
        R"({"type":"vad","speaking":false,"at_ms":1140})",
    };
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(stream.take_packets_sent(), 7u);
    EXPECT_FALSE(stream.speaking());
}

}  // namespace
}  // namespace tarvik::transport

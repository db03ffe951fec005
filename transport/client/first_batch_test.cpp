/*
 * Checks the first batch of a connection by rendering its messages as readable lines, so that
 * content and order are compared together. Each case fills a fresh ClientTask with audio, requests
 * or flags, builds a stream on the same timeline offset and then looks at both the batch and the
 * state left in the task. The last test drives SentRequests alone, through the confirming,
 * answering and requeueing that follow a batch.
 */
#include "transport/client/first_batch.hpp"

#include <gtest/gtest.h>

namespace tarvik::transport {
namespace {

namespace client = protocol::client;

ClientTask make_task() {
    auto [commands, command_receiver] = platform::make_channel<SessionCommand>();
    auto [event_sender, events] = platform::make_channel<SessionEvent>();
    TransportConfig config;
    config.replay_window_ms = 120'000;
    return ClientTask(std::move(config), std::move(command_receiver), std::move(event_sender), nullptr);
}

// Five packets stand for 100 ms: the resume test expects chunk(100) to end at 200, which makes
// each packet 20 ms. The second byte differs from packet to packet.
encode::Packets chunk(std::uint64_t start_ms) {
    encode::Packets batch{{}, start_ms};
    for (int i = 0; i < 5; ++i) {
        batch.packets.push_back({0x48, static_cast<std::uint8_t>(i)});
    }
    return batch;
}

// Taking the offset from the task keeps the stream's vad times and the resume frame's times on one
// session timeline; tests must therefore set the offset before calling this.
AudioStream stream_for(const ClientTask& task) {
    return AudioStream(encode::OggMuxer({"v", 16000, 312}, 1), task.timeline_offset_ms.value_or(0));
}

// The batch as text: text frames as they are, "<pages>" for binary messages, "ping N" for pings.
std::vector<std::string> describe(const FirstBatch& batch) {
    std::vector<std::string> lines;
    for (const auto& message : batch.messages) {
        switch (message.kind) {
            case OutgoingMessage::Kind::text:
                lines.push_back(message.payload);
                break;
            case OutgoingMessage::Kind::binary:
                lines.push_back("<pages>");
                break;
            case OutgoingMessage::Kind::ping:
                // Reads just the lowest byte of the big-endian number, which is enough while tests
                // use ping numbers below 256.
                lines.push_back("ping " + std::to_string(static_cast<unsigned char>(message.payload.back())));
                break;
        }
    }
    return lines;
}

// The vad line carries at_ms 1000 because the chunk starts at local 0 and the offset is 1000. It
// is expected in the silent case too, so the service learns the speaking state before any pages.
TEST(FirstBatch, FirstConnectionSendsBufferedAudioWithoutResume) {
    for (bool speaking : {false, true}) {
        auto task = make_task();
        task.timeline_offset_ms = 1000;
        if (speaking) {
            task.replay.push(encode::SpeechStart{0});
        }
        task.replay.push(chunk(0));
        auto stream = stream_for(task);
        const auto batch = build_first_batch(task, stream, std::nullopt);
        const std::string vad = speaking ? R"({"type":"vad","speaking":true,"at_ms":1000})"
                                         : R"({"type":"vad","speaking":false,"at_ms":1000})";
        EXPECT_EQ(describe(batch), (std::vector<std::string>{vad, "<pages>", "<pages>", "<pages>"}))
            << speaking;
        EXPECT_FALSE(batch.reconnect);
        EXPECT_FALSE(task.replay_ack);
        EXPECT_EQ(stream.speaking(), speaking);
    }
}

// With an offset of 1000, the acknowledged 100 becomes 1100 and the untouched eviction mark 0
// becomes 1000. The capture clock at 250 is beyond the chunk's end at 100, so the buffer is
// reported up to 1250. Nothing is left to replay, yet a reconnect report is still made.
TEST(FirstBatch, ResumeAfterEverythingWasAcknowledgedReplaysNothing) {
    auto task = make_task();
    task.timeline_offset_ms = 1000;
    task.audio_sent = true;
    task.replay.push(chunk(0));
    task.acked_ms = 100;
    task.config.capture_clock->store(250);
    auto stream = stream_for(task);
    const auto batch = build_first_batch(task, stream, std::string("s-1"));
    EXPECT_EQ(
        describe(batch),
        (std::vector<std::string>{
            R"({"type":"resume","session_id":"s-1","last_ack_ms":1100,"buffer_from_ms":1000,"buffer_to_ms":1250})"}));
    ASSERT_TRUE(batch.reconnect);
    EXPECT_EQ(batch.reconnect->replayed_ms, 0u);
    EXPECT_FALSE(task.replay_ack);
}

// Acknowledgement stops at 100, exactly between the two chunks, so the second alone is replayed
// and tracked as 100 to 200. The ping goes out as 7, the assist is filed under 7, and the counter
// then stands at 8 for the next ping.
TEST(FirstBatch, ResumeReplaysTheUnacknowledgedPartAndTracksIt) {
    auto task = make_task();
    task.timeline_offset_ms = 0;
    task.audio_sent = true;
    task.replay.push(chunk(0));
    task.replay.push(chunk(100));
    task.acked_ms = 100;
    task.outbox.push_back(client::Assist{});
    task.stopping = true;
    task.ping_seq = 7;
    auto stream = stream_for(task);
    const auto batch = build_first_batch(task, stream, std::string("s-1"));
    EXPECT_EQ(
        describe(batch),
        (std::vector<std::string>{
            R"({"type":"resume","session_id":"s-1","last_ack_ms":100,"buffer_from_ms":0,"buffer_to_ms":200})",
            R"({"type":"vad","speaking":false,"at_ms":100})", "<pages>", "<pages>", "<pages>",
            R"({"type":"assist"})", R"({"type":"stop"})", "ping 7"}));
    ASSERT_TRUE(task.replay_ack);
    EXPECT_EQ(task.replay_ack->from_ms, 100u);
    EXPECT_EQ(task.replay_ack->to_ms, 200u);
    EXPECT_EQ(batch.reconnect->replayed_ms, 100u);
    EXPECT_EQ(task.ping_seq, 8u);
    ASSERT_EQ(task.sent.entries().size(), 1u);
    EXPECT_EQ(task.sent.entries()[0].ping_seq, 7u);
    EXPECT_TRUE(task.outbox.empty());
}

// Audio, audio_sent and an earlier session id are all present, yet the listener role suppresses
// resume and replay. SelfSpeech yields no frame for a listener and vanishes, while the pin request
// goes through.
TEST(FirstBatch, ListenerSendsOnlyRequestsStopAndPing) {
    auto task = make_task();
    task.role = ClientRole::listener;
    task.audio_sent = true;
    task.replay.push(chunk(0));
    task.outbox = {client::SelfSpeech{0, 100}, client::PinProfessor{"seg"}};
    task.stopping = true;
    auto stream = stream_for(task);
    const auto batch = build_first_batch(task, stream, std::string("s-1"));
    EXPECT_EQ(describe(batch), (std::vector<std::string>{R"({"type":"pin_professor","segment_id":"seg"})",
                                                         R"({"type":"stop"})", "ping 0"}));
    EXPECT_FALSE(batch.reconnect);
}

// Nothing is kept for resending after a dismissal, but its frame still counts as sent and so
// brings a ping.
TEST(FirstBatch, DismissalsGetAPingButAreNeverKept) {
    auto task = make_task();
    task.outbox = {client::CardDismissed{5, protocol::CardTrigger::name}};
    auto stream = stream_for(task);
    const auto batch = build_first_batch(task, stream, std::nullopt);
    EXPECT_EQ(describe(batch).back(), "ping 0");
    EXPECT_TRUE(task.sent.entries().empty());
}

TEST(SentRequests, PongsAnswersCapAndRequeue) {
    SentRequests sent;
    sent.add(1, client::Assist{});
    sent.add(2, client::Assist{});
    sent.add(3, client::Suggest{});
    // An answer retires one request of its kind, the oldest, whatever its ping number; an answer
    // with no matching request returns false and changes nothing.
    EXPECT_TRUE(sent.retire_oldest(AnsweredRequest::assist));
    EXPECT_EQ(sent.entries().front().ping_seq, 2u);  // the oldest assist went, the second stays
    EXPECT_FALSE(sent.retire_oldest(AnsweredRequest::catch_up));
    // Confirmation covers the given number and those below it, so the assist under 2 goes and the
    // suggest under 3 stays.
    sent.confirm_through(2);
    ASSERT_EQ(sent.entries().size(), 1u);
    EXPECT_EQ(sent.entries().front().ping_seq, 3u);

    // One entry is already waiting, so a full load of new ones goes one over the cap and pushes
    // out the oldest.
    for (std::uint64_t seq = 10; seq < 10 + SentRequests::max_in_flight; ++seq) {
        sent.add(seq, client::PinProfessor{std::to_string(seq)});
    }
    ASSERT_EQ(sent.entries().size(), SentRequests::max_in_flight);
    EXPECT_EQ(sent.entries().front().ping_seq, 10u);  // the suggest was pushed out

    Outbox outbox = {client::KeepGoing{}};
    // Requeued requests go ahead of what was already waiting, which keeps the order in which they
    // were first issued.
    sent.requeue_into(outbox);
    EXPECT_TRUE(sent.entries().empty());
    ASSERT_EQ(outbox.size(), SentRequests::max_in_flight + 1);
    EXPECT_EQ(outbox.front(), ClientMessage(client::PinProfessor{"10"}));
    EXPECT_EQ(outbox.back(), ClientMessage(client::KeepGoing{}));
}

}  // namespace
}  // namespace tarvik::transport

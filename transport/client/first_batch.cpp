/*
 * Builds what a newly live connection sends first, walking the task's state once and appending to
 * one list in sending order. A source leads with an optional resume frame and its replay; both
 * roles then send the outbox, a pending stop and, if a request was framed, a ping. Framed requests
 * move to task.sent under that ping's number, which ties this code to the pong handling in the
 * live loop.
 */
#include "transport/client/first_batch.hpp"

namespace tarvik::transport {

OutgoingMessage ping_message(std::uint64_t ping_seq) {
    std::string payload(8, '\0');
    // Most significant byte first, as the pong handler reads it back: 258 becomes six zero bytes,
    // then 1 and 2.
    for (int i = 0; i < 8; ++i) {
        payload[static_cast<std::size_t>(i)] = static_cast<char>(ping_seq >> (56 - 8 * i));
    }
    return {OutgoingMessage::Kind::ping, std::move(payload)};
}

FirstBatch build_first_batch(ClientTask& task, AudioStream& stream,
                             const std::optional<std::string>& previous_session_id) {
    FirstBatch batch;
    task.replay_ack.reset();
    if (task.role == ClientRole::source) {
        const ReplayBuffer& replay = task.replay;
        // Comparing first keeps the unsigned subtraction from wrapping: evicted to 500 with 300
        // acknowledged loses 200 ms, with 600 acknowledged none.
        const std::uint64_t lost_ms =
            replay.evicted_end_ms() > task.acked_ms ? replay.evicted_end_ms() - task.acked_ms : 0;
        const ReplayList list = build_replay_list(replay, task.acked_ms);
        if (previous_session_id && task.audio_sent) {
            const std::uint64_t newest_end_ms = replay.newest_end_ms().value_or(0);
            const std::uint64_t buffer_to_ms =
                std::max(task.config.capture_clock->load(std::memory_order_relaxed), newest_end_ms);
            batch.messages.push_back(
                {OutgoingMessage::Kind::text,
                 resume_frame(*previous_session_id,
                              protocol::to_session_time(task.acked_ms, task.timeline_offset_ms),
                              protocol::to_session_time(replay.evicted_end_ms(), task.timeline_offset_ms),
                              protocol::to_session_time(buffer_to_ms, task.timeline_offset_ms))});
            if (list.replayed_ms > 0 && !replay.entries().empty()) {
                task.replay_ack = ReplayAck{task.acked_ms, newest_end_ms, ReplayAck::State::unacknowledged};
            }
            batch.reconnect = ReconnectReport{list.replayed_ms, lost_ms};
        }
        mux_replay_list(list, stream, batch.messages);
    }
    stream.set_speaking(task.replay.speaking_now());

    bool framed_any = false;
    std::vector<ClientMessage> framed;
    for (auto& message : task.outbox) {
        auto frame = protocol::client_message_frame(message, task.role, task.timeline_offset_ms);
        // A message without a frame for this role is dropped for good, since the outbox is cleared
        // below.
        if (!frame) {
            continue;
        }
        batch.messages.push_back({OutgoingMessage::Kind::text, std::move(*frame)});
        framed_any = true;
        if (!is_card_dismissed(message)) {
            framed.push_back(std::move(message));
        }
    }
    if (task.stopping) {
        batch.messages.push_back({OutgoingMessage::Kind::text, stop_frame()});
    }
    task.outbox.clear();
    for (auto& message : framed) {
        task.sent.add(task.ping_seq, std::move(message));
    }
    // Sent last, under the number just filed with the requests; a stop alone causes no ping.
    if (framed_any) {
        batch.messages.push_back(ping_message(task.ping_seq));
        task.ping_seq += 1;
    }
    return batch;
}

}  // namespace tarvik::transport

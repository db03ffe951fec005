/*
 * Runs a session while its connection is live. Each round of live_loop waits for one event,
 * whether a timer, socket input, a command or the end of the lecture, and turns it into messages
 * to write or a reason to stop. Socket input goes through serve_live_input, which updates the
 * task's role, acknowledged time and sent requests and passes messages on as events. Those same
 * fields steer audio_batch and the first batch of the next connection, so acknowledgements handled
 * here decide what is replayed later.
 */
#include <algorithm>
#include <array>

#include "transport/client/first_batch.hpp"
#include "transport/client/session_run.hpp"

namespace tarvik::transport::detail {

// Converts a session time to local time and moves the acknowledged mark forward, never back. With
// an offset of 1000, 1250 becomes 250, and 900 becomes 0 instead of wrapping around. Without an
// offset the value is taken as it stands.
void SessionRun::apply_ack(std::uint64_t at_ms) {
    const std::uint64_t local_ms =
        task_.timeline_offset_ms ? (at_ms > *task_.timeline_offset_ms ? at_ms - *task_.timeline_offset_ms : 0)
                                 : at_ms;
    task_.acked_ms = std::max(task_.acked_ms, local_ms);
    if (task_.replay_ack) {
        // from_ms is the mark at which the replay began, so only an acknowledgement beyond it
        // proves that replayed audio arrived. For a replay of 100 to 200, an ack at 100 changes
        // nothing, 150 makes it partial and clears restart_drops, and 200 ends the tracking.
        if (task_.acked_ms > task_.replay_ack->from_ms) {
            task_.replay_ack->state = ReplayAck::State::partial;
            task_.restart_drops = 0;
        }
        if (task_.acked_ms >= task_.replay_ack->to_ms) {
            task_.replay_ack.reset();
        }
    }
}

// Turns one encoded item into messages appended to batch. A listener appends none but still
// follows speech starts and ends, so that the stream's speaking state is right if the role later
// becomes source.
void SessionRun::audio_batch(const encode::EncodedAudio& item, AudioStream& stream,
                             std::vector<OutgoingMessage>& batch) {
    const bool source = task_.role == ClientRole::source;
    std::visit(Overloaded{[&](const encode::SpeechStart& start) {
                              if (source) {
                                  stream.speech_mark(true, start.at_ms, batch);
                              } else {
                                  stream.set_speaking(true);
                              }
                          },
                          [&](const encode::SpeechEnd& end) {
                              if (source) {
                                  stream.speech_mark(false, end.at_ms, batch);
                              } else {
                                  stream.set_speaking(false);
                              }
                          },
                          [&](const encode::Packets& packets) {
                              if (!source) {
                                  return;
                              }
                              // Speech may have begun while this client was a listener, when only
                              // the state was recorded. The service is then told at the start of
                              // these packets, before their audio.
                              if (stream.speaking() && !stream.vad_speaking()) {
                                  stream.vad(true, packets.start_ms, batch);
                              }
                              stream.packets(packets.start_ms,
                                             std::span<const encode::OpusPacket>(packets.packets), batch);
                          }},
               item);
    // The return for listeners above leaves only the visitor, so this step runs for them too.
    collect_packets(stream);
}

// Returns when the connection drops, is replaced or the lecture is over; the caller learns which
// from the LiveEnd. The timers are worked out anew each round from last_rx and last_ping, so
// nothing has to be reset when a message arrives.
asio::awaitable<LiveEnd> SessionRun::live_loop(const std::shared_ptr<SessionSocket>& socket,
                                               WriteGuard& writes, AudioStream& stream,
                                               Clock::time_point first_silence_deadline) {
    auto last_rx = Clock::now();
    auto last_ping = last_rx;
    const auto& config = task_.config;
    constexpr std::size_t silence_timer = 0;
    constexpr std::size_t keepalive_timer = 1;
    while (true) {
        std::array<Clock::time_point, 2> timers{};
        // The caller's first deadline can lengthen the initial wait but not shorten it: the later
        // of the two counts.
        timers[silence_timer] = std::max(first_silence_deadline, last_rx + config.silence_timeout);
        // Traffic in either direction postpones the ping: with a 10 s interval, a ping at 0 s and
        // input at 4 s, the next is due at 14 s.
        timers[keepalive_timer] = std::max(last_ping, last_rx) + config.keepalive_interval;
        const Sources sources{.connection = connection_, .timers = timers, .lecture = true};
        Woken woken = co_await select(sources, *steady_clock_);
        const auto now = woken.now;
        std::vector<OutgoingMessage> batch;
        std::optional<LiveEnd> end;
        std::visit(Overloaded{
                       [&](const TimerPassed& timer) {
                           if (timer.index == silence_timer) {
                               end = LiveEnd{LiveEnd::Kind::dropped, "nothing from the service for " +
                                                                         whole_seconds(now - last_rx) + " s"};
                           } else {
                               last_ping = now;
                               // Shares its counter with the pings that confirm requests, so
                               // numbers keep rising and a pong for this ping also confirms
                               // requests filed under lower ones.
                               batch.push_back(ping_message(task_.ping_seq++));
                           }
                       },
                       [&](SessionInbox::SocketInput& input) {
                           // Any socket input counts as a sign of life, pongs and rejected frames
                           // included.
                           last_rx = now;
                           end = serve_live_input(input);
                       },
                       [&](SessionCommand& command) { batch = serve_command(command, now, &stream); },
                       [&](const LectureOver&) { end = LiveEnd{LiveEnd::Kind::over}; },
                   },
                   woken.source);
        // Checked before sending, so a round that ends the connection writes nothing more to it.
        if (end) {
            co_return std::move(*end);
        }
        if (auto error = co_await send_batch(socket, writes, batch)) {
            co_return LiveEnd{LiveEnd::Kind::dropped, std::move(*error)};
        }
    }
}

// Returns a value only when the connection must end; an empty result keeps the loop going, as
// after a rejected binary or oversized frame.
std::optional<LiveEnd> SessionRun::serve_live_input(SessionInbox::SocketInput& input) {
    if (auto* control = std::get_if<ControlFrame>(&input)) {
        // Other control frames and pongs of another length carry no ping number and merely refresh
        // last_rx.
        if (control->kind == ControlFrame::Kind::pong && control->payload.size() == 8) {
            std::uint64_t confirmed_seq = 0;
            // Reading bytes as unsigned char matters: a signed byte of 0x80 or more would be
            // sign-extended and set the higher bits. Final bytes 1 and 2 after zeros give 258.
            for (unsigned char byte : control->payload) {
                confirmed_seq = confirmed_seq << 8 | byte;
            }
            task_.sent.confirm_through(confirmed_seq);
        }
        return std::nullopt;
    }
    std::optional<LiveEnd> end;
    std::visit(Overloaded{
                   [&](const StreamEnded&) {
                       end = LiveEnd{LiveEnd::Kind::dropped, "connection closed"};
                   },
                   [&](const ReadFailed& failure) {
                       end = LiveEnd{LiveEnd::Kind::dropped, failure.text};
                   },
                   [&](const BinaryReceived& binary) {
                       emit(SessionEvent::Rejected{"<" + std::to_string(binary.size_bytes) + " binary bytes>",
                                                   "unexpected binary frame"});
                   },
                   [&](const OversizedReceived& oversized) { reject_oversized(oversized); },
                   [&](const CloseReceived& close) {
                       // A close without a frame gets code 0 and ends as an ordinary drop; the
                       // restart code is also a drop, but flagged as such.
                       const std::uint16_t code = close.frame ? close.frame->code : 0;
                       if (code == close_code_replaced) {
                           end = LiveEnd{LiveEnd::Kind::replaced, close_text(close.frame)};
                       } else {
                           end = LiveEnd{LiveEnd::Kind::dropped, close_text(close.frame),
                                         code == close_code_restart};
                       }
                   },
                   [&](TextReceived& text) {
                       auto message = read_text(text);
                       if (!message) {
                           return;
                       }
                       // The role takes effect at once, so the next audio item is already handled
                       // under it.
                       if (const auto* state = std::get_if<protocol::server::State>(&*message)) {
                           task_.role = state->role;
                       }
                       if (const auto* ack = std::get_if<protocol::server::Ack>(&*message)) {
                           apply_ack(ack->at_ms);
                       }
                       if (auto answered = answered_request(*message)) {
                           task_.sent.retire_oldest(*answered);
                       }
                       // Read before the message is moved into the event, after which its content
                       // can't be relied on. The event is emitted first, so the final message is
                       // delivered before the loop ends.
                       const bool ended = std::holds_alternative<protocol::server::Ended>(*message);
                       emit(SessionEvent::Message{std::move(*message)});
                       if (ended) {
                           end = LiveEnd{LiveEnd::Kind::over};
                       }
                   },
               },
               std::get<Incoming>(input));
    return end;
}

}  // namespace tarvik::transport::detail

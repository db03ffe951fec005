#include <algorithm>

#include "transport/client/first_batch.hpp"
#include "transport/client/session_run.hpp"

namespace tarvik::transport::detail {

void SessionRun::apply_ack(std::uint64_t at_ms) {
    const std::uint64_t local_ms =
        task_.timeline_offset ? (at_ms > *task_.timeline_offset ? at_ms - *task_.timeline_offset : 0) : at_ms;
    task_.acked_ms = std::max(task_.acked_ms, local_ms);
    if (task_.replay_ack) {
        if (task_.acked_ms > task_.replay_ack->from_ms) {
            task_.replay_ack->state = ReplayAck::State::partial;
            task_.restart_drops = 0;
        }
        if (task_.acked_ms >= task_.replay_ack->to_ms) {
            task_.replay_ack.reset();
        }
    }
}

void SessionRun::audio_batch(const encode::EncodedAudio& item, AudioStream& stream,
                             std::vector<OutgoingMessage>& batch) {
    task_.replay.push(item);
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
                              if (stream.speaking() && !stream.vad_speaking()) {
                                  stream.vad(true, packets.start_ms, batch);
                              }
                              stream.packets(packets.start_ms,
                                             std::span<const encode::OpusPacket>(packets.packets), batch);
                          }},
               item);
    collect_packets(stream);
}

asio::awaitable<LiveEnd> SessionRun::live_loop(const std::shared_ptr<SessionSocket>& socket,
                                               AudioStream& stream,
                                               Clock::time_point first_silence_deadline) {
    auto last_rx = Clock::now();
    auto last_ping = last_rx;
    const auto& config = task_.config;
    enum class Source { frame, stop, silence, keepalive, command };
    while (true) {
        const auto silence_deadline = std::max(first_silence_deadline, last_rx + config.silence_timeout);
        const auto keepalive_deadline = std::max(last_ping, last_rx) + config.keepalive_interval;
        auto wake = std::min(silence_deadline, keepalive_deadline);
        if (task_.stop_deadline) {
            wake = std::min(wake, *task_.stop_deadline);
        }
        co_await shared_->inbox.wait(connection_, task_.commands_open, wake);
        const auto now = Clock::now();
        std::vector<Source> ready;
        if (shared_->inbox.has_socket(connection_)) {
            ready.push_back(Source::frame);
        }
        if (task_.stop_deadline && now >= *task_.stop_deadline) {
            ready.push_back(Source::stop);
        }
        if (now >= silence_deadline) {
            ready.push_back(Source::silence);
        }
        if (now >= keepalive_deadline) {
            ready.push_back(Source::keepalive);
        }
        if (task_.commands_open && shared_->inbox.has_command()) {
            ready.push_back(Source::command);
        }
        if (ready.empty()) {
            continue;
        }

        std::vector<OutgoingMessage> batch;
        std::optional<LiveEnd> end;
        switch (ready[pick(ready.size())]) {
            case Source::frame: {
                last_rx = now;
                auto input = shared_->inbox.pop_socket();
                if (auto* control = std::get_if<ControlFrame>(&input)) {
                    if (control->kind == ControlFrame::Kind::pong && control->payload.size() == 8) {
                        std::uint64_t confirmed_seq = 0;
                        for (unsigned char byte : control->payload) {
                            confirmed_seq = confirmed_seq << 8 | byte;
                        }
                        task_.sent.confirm_through(confirmed_seq);
                    }
                    break;
                }
                std::visit(Overloaded{
                               [&](const StreamEnded&) {
                                   end = LiveEnd{LiveEnd::Kind::dropped, "connection closed"};
                               },
                               [&](const ReadFailed& failure) {
                                   end = LiveEnd{LiveEnd::Kind::dropped, failure.text};
                               },
                               [&](const BinaryReceived& binary) {
                                   emit(SessionEvent::Rejected{
                                       "<" + std::to_string(binary.size_bytes) + " binary bytes>",
                                       "unexpected binary frame"});
                               },
                               [&](const OversizedReceived& oversized) { reject_oversized(oversized); },
                               [&](const CloseReceived& close) {
                                   const std::uint16_t code = close.frame ? close.frame->code : 0;
                                   if (code == close_code_replaced) {
                                       end = LiveEnd{LiveEnd::Kind::replaced, close_text(close.frame)};
                                   } else {
                                       end = LiveEnd{LiveEnd::Kind::dropped, close_text(close.frame),
                                                     code == close_code_restart};
                                   }
                               },
                               [&](TextReceived& text) {
                                   auto parsed = protocol::parse_server_message(text.text);
                                   if (!parsed) {
                                       emit(SessionEvent::Rejected{std::move(text.text), parsed.error()});
                                       return;
                                   }
                                   if (const auto* state = std::get_if<protocol::server::State>(&*parsed)) {
                                       task_.role = state->role;
                                   }
                                   if (const auto* ack = std::get_if<protocol::server::Ack>(&*parsed)) {
                                       apply_ack(ack->at_ms);
                                   }
                                   if (auto answered = answered_request(*parsed)) {
                                       task_.sent.retire_oldest(*answered);
                                   }
                                   const bool ended =
                                       std::holds_alternative<protocol::server::Ended>(*parsed);
                                   emit(SessionEvent::Message{std::move(*parsed)});
                                   if (ended) {
                                       end = LiveEnd{LiveEnd::Kind::over};
                                   }
                               },
                           },
                           std::get<Incoming>(input));
                break;
            }
            case Source::stop:
                end = LiveEnd{LiveEnd::Kind::over};
                break;
            case Source::silence:
                end = LiveEnd{LiveEnd::Kind::dropped,
                              "nothing from the service for " + whole_seconds(now - last_rx) + " s"};
                break;
            case Source::keepalive:
                last_ping = now;
                batch.push_back(ping_message(task_.ping_seq++));
                break;
            case Source::command: {
                auto command = shared_->inbox.pop_command();
                if (!command) {
                    task_.commands_open = false;
                    if (!task_.stopping) {
                        end = LiveEnd{LiveEnd::Kind::over};
                    }
                    break;
                }
                std::visit(
                    Overloaded{[&](SessionCommand::Audio& audio) { audio_batch(audio.item, stream, batch); },
                               [&](SessionCommand::Send& send) {
                                   auto frame = protocol::client_message_frame(send.message, task_.role,
                                                                               task_.timeline_offset);
                                   if (!frame) {
                                       return;
                                   }
                                   batch.push_back({OutgoingMessage::Kind::text, std::move(*frame)});
                                   batch.push_back(ping_message(task_.ping_seq));
                                   if (!is_card_dismissed(send.message)) {
                                       task_.sent.add(task_.ping_seq, std::move(send.message));
                                   }
                                   task_.ping_seq += 1;
                               },
                               [&](SessionCommand::Stop&) {
                                   task_.stopping = true;
                                   if (!task_.stop_deadline) {
                                       task_.stop_deadline = now + config.stop_grace;
                                   }
                                   batch.push_back({OutgoingMessage::Kind::text, stop_frame()});
                               }},
                    command->value);
                break;
            }
        }
        if (end) {
            co_return std::move(*end);
        }
        if (auto error = co_await send_batch(socket, batch)) {
            co_return LiveEnd{LiveEnd::Kind::dropped, std::move(*error)};
        }
    }
}

}  // namespace tarvik::transport::detail

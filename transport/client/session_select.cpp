/*
 * Waits for whatever a session must react to next and turns recorder commands into frames. select
 * sleeps until a timer, the stop deadline, a socket input or a command is due and hands back one
 * of them with the time it woke. serve_command then updates the task's replay buffer, outbox and
 * sent list, and returns the messages to write, if any. Both work on task_, so what is stored
 * while disconnected is there for the next connection.
 */
#include <algorithm>

#include "transport/client/first_batch.hpp"
#include "transport/client/session_run.hpp"

namespace tarvik::transport::detail {

asio::awaitable<Woken> SessionRun::select(const Sources& sources, SessionClock& clock) {
    struct Ready {
        enum class Kind { timer, socket, stop_deadline, command };
        Kind kind;
        std::size_t timer = 0;
    };
    SessionInbox& inbox = shared_->inbox;
    while (true) {
        auto wake = Clock::time_point::max();
        // The earliest deadline wins; with no timers and no stop deadline, wake stays at max and
        // only the inbox can end the wait.
        for (const auto timer : sources.timers) {
            wake = std::min(wake, timer);
        }
        if (sources.lecture && task_.stop_deadline) {
            wake = std::min(wake, *task_.stop_deadline);
        }
        // Recomputed on each pass, because a closed command channel clears commands_open below and
        // the next wait must then ignore commands.
        const bool want_commands = sources.lecture && task_.commands_open;
        co_await clock.wait_until(inbox, sources.connection, want_commands, wake);
        const auto now = clock.now();
        std::vector<Ready> ready;
        for (std::size_t index = 0; index < sources.timers.size(); ++index) {
            if (now >= sources.timers[index]) {
                ready.push_back({Ready::Kind::timer, index});
            }
        }
        if (sources.connection && inbox.has_socket(*sources.connection)) {
            ready.push_back({Ready::Kind::socket});
        }
        if (sources.lecture && task_.stop_deadline && now >= *task_.stop_deadline) {
            ready.push_back({Ready::Kind::stop_deadline});
        }
        if (want_commands && inbox.has_command()) {
            ready.push_back({Ready::Kind::command});
        }
        // A wake-up with nothing due is no event, so wait again.
        if (ready.empty()) {
            continue;
        }
        // One source is handled per call. Inputs not chosen stay in the inbox and a passed
        // deadline stays passed, so a later call can still pick them.
        const Ready chosen = ready[pick(ready.size())];
        switch (chosen.kind) {
            case Ready::Kind::timer:
                co_return Woken{now, TimerPassed{chosen.timer}};
            case Ready::Kind::socket:
                co_return Woken{now, inbox.pop_socket()};
            case Ready::Kind::stop_deadline:
                co_return Woken{now, LectureOver{}};
            case Ready::Kind::command: {
                auto command = inbox.pop_command();
                if (command) {
                    co_return Woken{now, std::move(*command)};
                }
                // An empty command is the closing mark passed on by pump_commands. Without an
                // earlier Stop it ends the lecture at once.
                task_.commands_open = false;
                if (!task_.stopping) {
                    co_return Woken{now, LectureOver{}};
                }
                break;  // stopping: wait on for the service's ended or the stop deadline
            }
        }
    }
}

std::vector<OutgoingMessage> SessionRun::serve_command(SessionCommand& command, Clock::time_point now,
                                                       AudioStream* live) {
    std::vector<OutgoingMessage> batch;
    std::visit(Overloaded{[&](SessionCommand::Audio& audio) {
                              // Kept even when live, since a drop may require the audio to be sent
                              // again.
                              task_.replay.push(audio.item);
                              if (live) {
                                  audio_batch(audio.item, *live, batch);
                              }
                          },
                          [&](SessionCommand::Send& send) {
                              if (!live) {
                                  if (!is_card_dismissed(send.message)) {
                                      task_.outbox.push_back(std::move(send.message));
                                  }
                                  return;
                              }
                              auto frame = protocol::client_message_frame(send.message, task_.role,
                                                                          task_.timeline_offset_ms);
                              if (!frame) {
                                  return;
                              }
                              batch.push_back({OutgoingMessage::Kind::text, std::move(*frame)});
                              // The ping follows its message under the same number as the entry in
                              // sent. With ping_seq at 7, ping and entry both carry 7 and the next
                              // message uses 8. The frame is built first because the message is
                              // moved into sent.
                              batch.push_back(ping_message(task_.ping_seq));
                              if (!is_card_dismissed(send.message)) {
                                  task_.sent.add(task_.ping_seq, std::move(send.message));
                              }
                              task_.ping_seq += 1;
                          },
                          [&](SessionCommand::Stop&) {
                              task_.stopping = true;
                              // A second Stop must not push the deadline back.
                              if (!task_.stop_deadline) {
                                  task_.stop_deadline = now + task_.config.stop_grace;
                              }
                              if (live) {
                                  batch.push_back({OutgoingMessage::Kind::text, stop_frame()});
                              }
                          }},
               command.value);
    return batch;
}

}  // namespace tarvik::transport::detail

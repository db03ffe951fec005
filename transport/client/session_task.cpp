/*
 * Runs a session from first connect to the end of the lecture, across any number of dropped
 * connections. SessionRun::run loops through connect, hello and go_live, and waits in back_off
 * after a failure or drop. Detached coroutines feed the shared inbox, one from the command channel
 * and one from each socket, and select takes the inputs out. Audio, unsent messages and session
 * state live in task_ and so outlast a connection, while the Ogg stream is made anew for each. The
 * functions at the end build the channels and start the task on a strand.
 */
#include <algorithm>
#include <array>
#include <limits>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "transport/client/backoff.hpp"
#include "transport/client/first_batch.hpp"
#include "transport/client/session_run.hpp"
#include "transport/client/transport_client.hpp"
#include "transport/client/watchdog.hpp"

namespace tarvik::transport {

namespace asio = boost::asio;

namespace detail {
namespace {

// Moves commands from the channel into the inbox, so that select can wait for them together with
// socket input. A closed command stream arrives as an empty command and is passed on before the
// pump ends, because select needs that mark to notice the end. It holds shared by pointer and so
// does not depend on the SessionRun staying alive.
asio::awaitable<void> pump_commands(std::shared_ptr<Shared> shared) {
    while (true) {
        auto [error, command] = co_await shared->commands.async_receive(asio::as_tuple(asio::use_awaitable));
        if (error) {
            co_return;  // the task closed the channel
        }
        const bool closed = !command.has_value();
        shared->inbox.push_command(std::move(command));
        if (closed) {
            co_return;
        }
    }
}

// True for the three results after which the socket has nothing more to read.
bool ends_reading(const Incoming& incoming) {
    return std::holds_alternative<CloseReceived>(incoming) || std::holds_alternative<StreamEnded>(incoming) ||
           std::holds_alternative<ReadFailed>(incoming);
}

// The one reader of a socket: Beast allows a single read in flight, so every frame goes through here.
asio::awaitable<void> read_socket(std::shared_ptr<SessionSocket> socket, std::shared_ptr<Shared> shared,
                                  std::uint64_t connection, std::size_t max_message_bytes) {
    while (true) {
        Incoming incoming = co_await socket->read(max_message_bytes);
        // Must be worked out before the move below empties incoming. The final result is still
        // pushed, so the session learns why reading ended.
        const bool last = ends_reading(incoming);
        shared->inbox.push_socket(connection, std::move(incoming));
        if (last) {
            co_return;
        }
    }
}

}  // namespace

// Each pass of the loop makes one connection attempt. Running becomes false when the lecture is
// over, when the service ended the session, or when it closed the session for good; everything
// else leads through back_off to another attempt.
asio::awaitable<void> SessionRun::run() {
    report_phase(CapturePhase::connecting);
    // Started once for the whole session, not per connection, so commands keep gathering in the
    // inbox while a connection is being made.
    asio::co_spawn(executor_, pump_commands(shared_), asio::detached);
    // Fires unless go_live gets a first batch through before unreachable_after has passed, and
    // reports the latest failure known at that moment.
    unreachable_report_.emplace(executor_, Clock::now() + task_.config.unreachable_after, [this] {
        log.warning("the session service has not accepted the session yet: " + last_failure_);
        emit(SessionEvent::Telemetry{Unreachable{last_failure_}});
    });
    bool running = true;
    while (running) {
        auto socket = co_await connect();
        if (!socket) {
            running = co_await back_off();
            continue;
        }
        Handshake handshake = co_await hello(socket);
        switch (handshake.kind) {
            case Handshake::Kind::failed:
                last_failure_ = handshake.text;
                socket->shut_down();
                running = co_await back_off();
                break;
            case Handshake::Kind::ended:
                socket->shut_down();
                emit(SessionEvent::Message{std::move(*handshake.ended)});
                running = false;
                break;
            // The service replaced or refused this session, so trying again is pointless and the
            // loop ends without backing off.
            case Handshake::Kind::closed:
                socket->shut_down();
                emit(SessionEvent::Telemetry{SocketDrop{handshake.text, handshake.close_kind}});
                running = false;
                break;
            // Three ways out of a live connection: a finished lecture gets an orderly close, a
            // replaced session is reported and given up, and any other end goes through on_drop
            // first, so that unconfirmed messages are back in the outbox before back_off.
            case Handshake::Kind::accepted: {
                LiveEnd end = co_await go_live(socket, handshake.state);
                if (end.kind == LiveEnd::Kind::over) {
                    co_await close_socket(socket);
                    running = false;
                } else if (end.kind == LiveEnd::Kind::replaced) {
                    socket->shut_down();
                    emit(SessionEvent::Telemetry{SocketDrop{end.text, CloseKind::replaced}});
                    running = false;
                } else {
                    socket->shut_down();
                    on_drop(end);
                    running = co_await back_off();
                }
                break;
            }
        }
    }
    unreachable_report_.reset();
    // Each packet holds 20 ms of audio, so 30,000 packets are reported as 600 seconds.
    emit(SessionEvent::Telemetry{AudioSecondsSent{static_cast<double>(task_.packets_sent) * 0.02}});
    report_phase(CapturePhase::over);
    // Closing the channel makes the pending receive in pump_commands fail, which ends that
    // coroutine.
    shared_->commands.close();
}

asio::awaitable<std::shared_ptr<SessionSocket>> SessionRun::connect() {
    auto opened = co_await connect_socket(executor_, task_.config, task_.tls,
                                          Clock::now() + task_.config.connect_timeout);
    if (!opened) {
        // Not reported on their own: the task backs off, and a session never accepted reports it in time.
        last_failure_ = opened.error().text;
        co_return nullptr;
    }
    std::shared_ptr<SessionSocket> socket = std::move(*opened);
    // Raised before the handler and the reader take their copies, so all input of this socket
    // carries the new number and select, asked for the current connection, does not mistake an
    // older socket's input for it.
    connection_ += 1;
    socket->set_control_handler([shared = shared_, connection = connection_](ControlFrame frame) {
        shared->inbox.push_socket(connection, std::move(frame));
    });
    asio::co_spawn(executor_,
                   read_socket(socket, shared_, connection_, task_.config.max_incoming_message_bytes),
                   asio::detached);
    co_return socket;
}

// Sends the hello and reads until something settles the handshake. One deadline covers both the
// write and the answer: the watchdog breaks a stuck write by shutting the socket down, and the
// timer given to select ends a wait for an answer. Failed means try again; ended and closed mean
// the session is over.
asio::awaitable<Handshake> SessionRun::hello(const std::shared_ptr<SessionSocket>& socket) {
    const auto deadline = Clock::now() + task_.config.hello_timeout;
    const std::string timed_out = "no answer in " + whole_seconds(task_.config.hello_timeout) + " s";
    auto failed = [](std::string text) {
        return Handshake{Handshake::Kind::failed, {}, std::nullopt, std::move(text)};
    };
    Watchdog watchdog(executor_, deadline, [socket] { socket->shut_down(); });

    auto hello_text = hello_frame(task_.config.lecture_id, task_.config.token);
    if (!hello_text) {
        co_return failed("hello: " + hello_text.error());
    }
    // Named, not a temporary, for GCC bug 101367 (https://gcc.gnu.org/bugzilla/show_bug.cgi?id=101367): g++
    // before 13 destroys a temporary made inside a co_await expression twice. Pass the braced message
    // straight to write() once the oldest g++ the build supports is 13.
    const OutgoingMessage hello_message{OutgoingMessage::Kind::text, std::move(*hello_text)};
    const auto write_error = co_await socket->write(hello_message);
    // Checked before the write error, because the watchdog's shutdown can itself make the write
    // fail and the timeout is the real cause.
    if (watchdog.fired()) {
        co_return failed(timed_out);
    }
    if (write_error) {
        co_return failed("hello: " + write_error.message());
    }
    const std::array<Clock::time_point, 1> timers{deadline};
    // Commands are not asked for here: they wait in the inbox until the handshake is settled, and
    // any result other than socket input is treated as a timeout below.
    const Sources sources{.connection = connection_, .timers = timers};
    while (true) {
        Woken woken = co_await select(sources, *steady_clock_);
        auto* input = std::get_if<SessionInbox::SocketInput>(&woken.source);
        if (watchdog.fired() || input == nullptr) {
            co_return failed(timed_out);
        }
        auto* incoming = std::get_if<Incoming>(input);
        if (incoming == nullptr) {
            continue;  // pings and pongs
        }
        // Stays empty for input that settles nothing, such as binary frames, unreadable text or
        // other service messages, and then the loop reads on until the deadline.
        std::optional<Handshake> decided;
        std::visit(Overloaded{
                       [&](const StreamEnded&) { decided = failed("closed during handshake"); },
                       [&](const ReadFailed& failure) { decided = failed("handshake: " + failure.text); },
                       [&](const BinaryReceived&) {},
                       [&](const OversizedReceived& oversized) {
                           if (oversized.text) {
                               reject_oversized(oversized);
                           }
                       },
                       [&](TextReceived& text) {
                           auto message = read_text(text);
                           if (!message) {
                               return;
                           }
                           if (const auto* state = std::get_if<protocol::server::State>(&*message)) {
                               // The state is copied into the handshake first, since it points
                               // into the message that the next line moves away.
                               decided = Handshake{Handshake::Kind::accepted, *state};
                               emit(SessionEvent::Message{std::move(*message)});
                           } else if (std::holds_alternative<protocol::server::Ended>(*message)) {
                               decided = Handshake{Handshake::Kind::ended, {}, std::move(*message)};
                           } else {
                               emit(SessionEvent::Message{std::move(*message)});
                           }
                       },
                       [&](const CloseReceived& close) {
                           // A close counts as a failure to retry unless its code says otherwise.
                           // A policy close with the reason "hello first" is therefore retried,
                           // while one with any other reason becomes refused and ends the session.
                           Handshake outcome = failed(close_text(close.frame));
                           if (close.frame && close.frame->code == close_code_replaced) {
                               outcome.kind = Handshake::Kind::closed;
                               outcome.close_kind = CloseKind::replaced;
                           } else if (close.frame && close.frame->code == close_code_policy &&
                                      close.frame->reason != "hello first") {
                               outcome.kind = Handshake::Kind::closed;
                               outcome.close_kind = CloseKind::refused;
                           }
                           decided = std::move(outcome);
                       },
                   },
                   *incoming);
        if (decided) {
            co_return std::move(*decided);
        }
    }
}

// Takes an accepted connection live: settles the timeline, sends the first batch of stored audio
// and messages, and only then reports the live phase and enters live_loop. If the batch fails, the
// phase never turns live and live_since stays unset, so on_drop does not count the connection as
// stable.
asio::awaitable<LiveEnd> SessionRun::go_live(const std::shared_ptr<SessionSocket>& socket,
                                             const protocol::server::State& state) {
    task_.role = state.role;
    // The first accepted offset stays the base for the whole session, so audio times mean the same
    // on every connection.
    if (!task_.timeline_offset_ms) {
        task_.timeline_offset_ms = state.timeline_offset_ms;
    }
    const std::uint64_t base_ms = *task_.timeline_offset_ms;
    // A later offset tells how far the service has the audio. With a base of 7000 and a new offset
    // of 19000, acked_ms becomes at least 12000. An offset below the base gives 0 instead of
    // wrapping round, and max keeps the mark from moving back.
    task_.acked_ms =
        std::max(task_.acked_ms, state.timeline_offset_ms > base_ms ? state.timeline_offset_ms - base_ms : 0);
    AudioStream stream(
        encode::OggMuxer({task_.config.opus_vendor, task_.config.input_rate_hz, task_.config.pre_skip},
                         encode::draw_stream_serial()),
        base_ms);
    // Stores the new id and keeps the old one, which build_first_batch needs; it is empty on the
    // first connection.
    const std::optional<std::string> previous_session_id = std::exchange(task_.session_id, state.session_id);

    FirstBatch batch = build_first_batch(task_, stream, previous_session_id);
    WriteGuard writes(executor_, [socket] { socket->shut_down(); });
    auto error = co_await send_batch(socket, writes, batch.messages);
    // Comes before the error check so that the stream's packets are counted even when the batch
    // fails.
    collect_packets(stream);
    if (error) {
        co_return LiveEnd{LiveEnd::Kind::dropped, std::move(*error)};
    }
    if (batch.reconnect) {
        log.info("session resumed: " + std::to_string(batch.reconnect->replayed_ms) +
                 " ms of audio sent again");
        if (batch.reconnect->lost_ms > 0) {
            log.warning("audio lost across the reconnect: " + std::to_string(batch.reconnect->lost_ms) +
                        " ms had left the replay buffer unacknowledged");
        }
        emit(SessionEvent::Telemetry{*batch.reconnect});
    }
    unreachable_report_.reset();
    report_phase(CapturePhase::live);
    task_.live_since = Clock::now();
    std::uint64_t batch_bytes = 0;
    for (const auto& message : batch.messages) {
        batch_bytes += message.payload.size();
    }
    // The service cannot answer a large batch before it has arrived, so the first silence deadline
    // allows for its transfer too. A batch of twice send_rate_bytes_per_s adds 2000 ms.
    const auto first_silence_deadline = Clock::now() + task_.config.silence_timeout +
                                        std::chrono::milliseconds(batch_bytes * 1000 / send_rate_bytes_per_s);
    co_return co_await live_loop(socket, writes, stream, first_silence_deadline);
}

void SessionRun::collect_packets(AudioStream& stream) {
    const std::uint64_t sent = stream.take_packets_sent();
    task_.packets_sent += sent;
    task_.audio_sent = task_.audio_sent || sent > 0;
}

// Writes the messages in order under one deadline for the whole batch and returns the failure
// text, or nothing on success. An empty batch returns before the guard is armed. The limit grows
// with the payload, so a long replay is not cut off by the base timeout.
asio::awaitable<std::optional<std::string>> SessionRun::send_batch(
    const std::shared_ptr<SessionSocket>& socket, WriteGuard& writes,
    const std::vector<OutgoingMessage>& batch) {
    if (batch.empty()) {
        co_return std::nullopt;
    }
    std::uint64_t batch_bytes = 0;
    for (const auto& message : batch) {
        batch_bytes += message.payload.size();
    }
    const auto limit = task_.config.send_timeout_base +
                       std::chrono::milliseconds(batch_bytes * 1000 / send_rate_bytes_per_s);
    writes.begin(Clock::now() + limit);
    std::optional<std::string> failure;
    for (const auto& message : batch) {
        const auto error = co_await socket->write(message);
        // Looked at before the error, as a shutdown by the guard can also surface as a write
        // error.
        if (writes.fired()) {
            failure = "send: not taken in " + whole_seconds(limit) + " s";
            break;
        }
        if (error) {
            failure = "send: " + error.message();
            break;
        }
    }
    // Reached after a break as well, so each begin has its end.
    writes.end();
    co_return failure;
}

// Tries an orderly close but waits for it no longer than send_timeout_base. The inner block ends
// the watchdog before the final shutdown.
asio::awaitable<void> SessionRun::close_socket(const std::shared_ptr<SessionSocket>& socket) {
    {
        Watchdog watchdog(executor_, Clock::now() + task_.config.send_timeout_base,
                          [socket] { socket->shut_down(); });
        co_await socket->close();
    }
    socket->shut_down();
}

// Prepares task_ for the next connection after a drop. Messages without a confirmation return to
// the outbox, which is why a request can reach the service twice.
void SessionRun::on_drop(const LiveEnd& drop) {
    task_.sent.requeue_into(task_.outbox);
    // Read before the reset below, which would lose the answer.
    const bool replay_unacknowledged =
        task_.replay_ack && task_.replay_ack->state == ReplayAck::State::unacknowledged;
    task_.replay_ack.reset();
    // The counter goes up only when the drop is marked restart and the replay was still
    // unacknowledged. Once it reaches the threshold, older audio is given up and only the last
    // replay_trim_ms are kept, so the next replay is shorter.
    if (drop.restart && replay_unacknowledged && ++task_.restart_drops >= restart_drops_before_trim) {
        task_.restart_drops = 0;
        task_.replay.trim_to_last(replay_trim_ms);
    }
    // Only a connection that stayed live long enough starts the delays afresh. One that drops
    // sooner leaves attempt_ as it is, so quick accept-and-drop cycles still back off further.
    if (task_.live_since && Clock::now() - *task_.live_since >= task_.config.stable_connection) {
        attempt_ = 0;
    }
    task_.live_since.reset();
    log.info("connection dropped, reconnecting: " + drop.text);
    emit(SessionEvent::Telemetry{SocketDrop{drop.text, CloseKind::none}});
    report_phase(CapturePhase::reconnecting);
}

// Waits out the delay before the next attempt, storing commands meanwhile. Returns true when it is
// time to connect and false when the lecture is over.
asio::awaitable<bool> SessionRun::back_off() {
    const auto delay =
        backoff_delay(task_.config.backoff_base, task_.config.backoff_cap, attempt_, draw_backoff_jitter());
    // Stops at the maximum, since wrapping to 0 would bring back the shortest delays.
    if (attempt_ < std::numeric_limits<std::uint32_t>::max()) {
        attempt_ += 1;
    }
    SessionClock& clock = *task_.config.back_off_clock;
    // Fixed once before the loop, so commands arriving during the wait do not prolong it. The
    // deadline and select must use the same clock.
    const std::array<Clock::time_point, 1> timers{clock.now() + delay};
    const Sources sources{.timers = timers, .lecture = true};
    while (true) {
        Woken woken = co_await select(sources, clock);
        if (std::holds_alternative<TimerPassed>(woken.source)) {
            co_return true;
        }
        if (std::holds_alternative<LectureOver>(woken.source)) {
            co_return false;
        }
        // No socket is watched, so this is a command: kept for the next connection, nothing to write.
        serve_command(std::get<SessionCommand>(woken.source), woken.now, nullptr);
    }
}

}  // namespace detail

Result<TransportClient> new_transport_client(TransportConfig config) {
    auto tls = platform::build_tls_client_config();
    if (!tls) {
        return fail(tls.error());
    }
    return new_transport_client_with_tls(std::move(config), std::move(*tls));
}

// Builds two channels and splits their ends: the task gets the command receiver and event sender,
// the caller the opposite ends. Nothing runs until the task is spawned.
TransportClient new_transport_client_with_tls(TransportConfig config, platform::TlsClientConfig tls) {
    auto [command_sender, command_receiver] = platform::make_channel<SessionCommand>();
    auto [event_sender, event_receiver] = platform::make_channel<SessionEvent>();
    return TransportClient{
        ClientTask(std::move(config), std::move(command_receiver), std::move(event_sender), std::move(tls)),
        std::move(command_sender), std::move(event_receiver)};
}

// Keeps the SessionRun in this coroutine's frame, so it lives exactly as long as run needs it.
asio::awaitable<void> run_session_task(ClientTask task) {
    detail::SessionRun run(std::move(task), co_await asio::this_coro::executor);
    co_await run.run();
}

// The strand reaches SessionRun through this_coro::executor, so the coroutines it spawns there
// never run at the same time, even on an executor with several threads. The shared inbox relies on
// that order.
void spawn_session_task(asio::any_io_executor executor, ClientTask task) {
    auto strand = asio::make_strand(executor);
    asio::co_spawn(strand, run_session_task(std::move(task)), asio::detached);
}

}  // namespace tarvik::transport

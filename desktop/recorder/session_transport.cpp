#include "desktop/recorder/session_transport.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>

#include "transport/client/session_address.hpp"
#include "transport/client/transport_client.hpp"
#include "transport/protocol/server_message.hpp"

namespace tarvik::recorder {

namespace {

namespace asio = boost::asio;
using transport::SessionCommand;
using transport::SessionEvent;

class ChannelCommands final : public TransportCommands {
  public:
    explicit ChannelCommands(platform::Sender<SessionCommand> sender) : sender_(std::move(sender)) {}

    bool send_audio(encode::EncodedAudio audio) override {
        return sender_.send(SessionCommand{SessionCommand::Audio{std::move(audio)}});
    }
    bool send_self_speech(std::uint64_t from_ms, std::uint64_t to_ms) override {
        return sender_.send(
            SessionCommand{SessionCommand::Send{protocol::client::SelfSpeech{from_ms, to_ms}}});
    }
    bool send_stop() override { return sender_.send(SessionCommand{SessionCommand::Stop{}}); }
    bool send_request(protocol::ClientMessage message) override {
        return sender_.send(SessionCommand{SessionCommand::Send{std::move(message)}});
    }
    std::unique_ptr<TransportCommands> clone() const override {
        return std::make_unique<ChannelCommands>(sender_);
    }

  private:
    platform::Sender<SessionCommand> sender_;
};

class LectureTransport final : public SessionTransport {
  public:
    LectureTransport(asio::any_io_executor executor, transport::TransportClient client)
        : executor_(std::move(executor)),
          task_(std::move(client.task)),
          commands_(std::move(client.commands)),
          events_(std::move(client.events)) {}

    std::unique_ptr<TransportCommands> take_commands() override {
        auto commands = transport_commands(std::move(*commands_));
        commands_.reset();
        return commands;
    }
    void start_session() override {
        transport::spawn_session_task(executor_, std::move(*task_));
        task_.reset();
    }
    void start_events(SessionEventsInputs inputs) override {
        asio::co_spawn(executor_, run_session_events(std::move(*events_), std::move(inputs)), asio::detached);
        events_.reset();
    }

  private:
    asio::any_io_executor executor_;
    // Each part until its task (or the recorder) takes it; what is left goes when the transport is released.
    std::optional<transport::ClientTask> task_;
    std::optional<platform::Sender<SessionCommand>> commands_;
    std::optional<platform::Receiver<SessionEvent>> events_;
};

std::optional<SessionClosed> closed_by(transport::CloseKind kind) {
    switch (kind) {
        case transport::CloseKind::replaced:
            return SessionClosed::Replaced;
        case transport::CloseKind::refused:
            return SessionClosed::Refused;
        case transport::CloseKind::none:
            break;
    }
    return std::nullopt;
}

SessionPhase phase_of(transport::CapturePhase phase) {
    switch (phase) {
        case transport::CapturePhase::connecting:
            return SessionPhase::Connecting;
        case transport::CapturePhase::live:
            return SessionPhase::Live;
        case transport::CapturePhase::reconnecting:
            return SessionPhase::Reconnecting;
        case transport::CapturePhase::over:
            break;
    }
    return SessionPhase::Over;
}

// The answer window follows the service: the student's role, cards that may need an answer, withdrawals and
// the service's view of the answer.
void steer(SessionEvents& handler, const protocol::ServerMessage& message) {
    using namespace protocol;
    if (const auto* state = std::get_if<server::State>(&message)) {
        handler.steer_answer_mic(answer::Enable{state->role == ClientRole::source});
    } else if (const auto* card = std::get_if<server::Card>(&message)) {
        if (card->trigger != CardTrigger::question && card->lookup != LookupState::thinking) {
            handler.steer_answer_mic(answer::Open{card->at_ms});
        }
    } else if (const auto* withdrawn = std::get_if<server::CardWithdrawn>(&message)) {
        handler.steer_answer_mic(answer::Close{withdrawn->at_ms});
    } else if (const auto* answered = std::get_if<server::Answer>(&message)) {
        handler.steer_answer_mic(
            answer::Answered{answered->at_ms, answered->state == AnswerState::listening});
    }
}

}  // namespace

std::unique_ptr<TransportCommands> transport_commands(platform::Sender<SessionCommand> sender) {
    return std::make_unique<ChannelCommands>(std::move(sender));
}

void handle_session_event(SessionEvents& handler, SessionEvent event) {
    std::visit(
        [&handler](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SessionEvent::Message>) {
                steer(handler, e.message);
                if (auto written = protocol::serialize_server_message(e.message)) {
                    handler.emit_message(*written);
                }
            } else if constexpr (std::is_same_v<E, SessionEvent::Phase>) {
                handler.on_phase(phase_of(e.phase));
            } else if constexpr (std::is_same_v<E, SessionEvent::Telemetry>) {
                std::visit(
                    [&handler](const auto& t) {
                        using T = std::decay_t<decltype(t)>;
                        if constexpr (std::is_same_v<T, transport::SocketDrop>) {
                            handler.on_socket_drop(t.reason, closed_by(t.kind));
                        } else if constexpr (std::is_same_v<T, transport::ReconnectReport>) {
                            handler.on_reconnect(t.replayed_ms, t.lost_ms);
                        } else if constexpr (std::is_same_v<T, transport::Unreachable>) {
                            handler.on_unreachable(t.reason);
                        } else {
                            handler.on_audio_seconds_sent(t.seconds);
                        }
                    },
                    e.event);
            } else {
                handler.on_rejected(e.raw, e.error);
            }
        },
        event.value);
}

asio::awaitable<void> run_session_events(platform::Receiver<SessionEvent> events,
                                         SessionEventsInputs inputs) {
    SessionEvents handler(std::move(inputs));
    while (true) {
        auto [error, event] = co_await events.async_receive(asio::as_tuple(asio::use_awaitable));
        if (error || !event) {
            co_return;  // the session task has ended; an uncalled end callback goes with the handler
        }
        handle_session_event(handler, std::move(*event));
    }
}

TransportFactory session_transport_factory(const asio::any_io_executor& executor) {
    return [executor](SessionSettings settings) -> Result<std::unique_ptr<SessionTransport>> {
        transport::TransportConfig config;
        config.url = transport::session_address(settings.session_url, settings.session_id);
        config.lecture_id = std::move(settings.lecture_id);
        config.token = std::move(settings.token);
        config.opus_vendor = std::move(settings.opus_vendor);
        config.input_rate_hz = capture::kSampleRateHz;
        config.pre_skip = settings.pre_skip;
        config.capture_clock = std::move(settings.capture_clock);
        auto client = transport::new_transport_client(std::move(config));
        if (!client) {
            return fail(client.error());
        }
        return std::unique_ptr<SessionTransport>(
            std::make_unique<LectureTransport>(executor, std::move(*client)));
    };
}

}  // namespace tarvik::recorder

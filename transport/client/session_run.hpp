#pragma once

// The session task's internals, shared by its outer cycle (session_task.cpp), its live loop (live_loop.cpp)
// and the select they wait in (session_select.cpp). Everything here runs on the task's strand.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "platform/base/variant/overloaded.hpp"
#include "platform/log/log.hpp"
#include "transport/client/audio_stream.hpp"
#include "transport/client/client_task.hpp"
#include "transport/client/connection.hpp"
#include "transport/client/session_clock.hpp"
#include "transport/client/session_inbox.hpp"
#include "transport/client/watchdog.hpp"

namespace tarvik::transport::detail {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

inline constexpr platform::Log log("transport");

constexpr std::uint64_t replay_trim_ms = 30'000;
constexpr std::uint32_t restart_drops_before_trim = 2;
constexpr std::uint64_t send_rate_bytes_per_s = 16'000;
constexpr std::uint16_t close_code_replaced = 4001;
constexpr std::uint16_t close_code_policy = 1008;
constexpr std::uint16_t close_code_restart = 1012;

inline std::string whole_seconds(std::chrono::nanoseconds duration) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// What the helper coroutines (command pump, socket readers) share with the task.
struct Shared {
    Shared(asio::any_io_executor executor, platform::Receiver<SessionCommand> receiver)
        : inbox(executor), commands(std::move(receiver)) {}
    SessionInbox inbox;
    platform::Receiver<SessionCommand> commands;
};

struct Handshake {
    enum class Kind { accepted, ended, closed, failed };
    Kind kind = Kind::failed;
    protocol::server::State state{};
    std::optional<ServerMessage> ended{};
    std::string text{};
    CloseKind close_kind = CloseKind::none;
};

struct LiveEnd {
    enum class Kind { dropped, replaced, over };
    Kind kind = Kind::over;
    std::string text{};
    bool restart = false;
};

// What one wait of the session task watches. Hello watches its connection and its deadline; the live loop and
// the back-off also watch the lecture: the stop deadline and, while the channel is open, the commands.
struct Sources {
    std::optional<std::uint64_t> connection{};  // socket input of this connection
    std::span<const Clock::time_point> timers{};
    bool lecture = false;
};

// The timer of that index in Sources::timers passed.
struct TimerPassed {
    std::size_t index = 0;
};
// The stop deadline passed, or the command channel closed while no Stop had come: the task ends.
struct LectureOver {};

// The ready source a wait returns, and the time it was seen ready.
struct Woken {
    Clock::time_point now;
    std::variant<TimerPassed, SessionInbox::SocketInput, SessionCommand, LectureOver> source;
};

class SessionRun {
  public:
    SessionRun(ClientTask task, asio::any_io_executor executor)
        : task_(std::move(task)),
          executor_(executor),
          shared_(std::make_shared<Shared>(executor, std::move(task_.commands))),
          steady_clock_(make_steady_session_clock()),
          random_(std::random_device{}()) {}

    asio::awaitable<void> run();

  private:
    template <class Event>
    void emit(Event event) {
        task_.events.send(SessionEvent{std::move(event)});
    }
    void report_phase(CapturePhase phase) {
        if (task_.last_phase != phase) {
            task_.last_phase = phase;
            emit(SessionEvent::Phase{phase});
        }
    }
    void reject_oversized(const OversizedReceived& oversized) {
        const std::string kind = oversized.text ? "text" : "binary";
        emit(SessionEvent::Rejected{
            "<" + std::to_string(oversized.size_bytes) + " " + kind + " bytes>",
            "message over " + std::to_string(task_.config.max_incoming_message_bytes) + " bytes"});
    }
    // A text frame from the service as a checked message; one that fails is reported as rejected.
    std::optional<ServerMessage> read_text(TextReceived& text) {
        auto parsed = protocol::parse_server_message(text.text);
        if (!parsed) {
            emit(SessionEvent::Rejected{std::move(text.text), parsed.error()});
            return std::nullopt;
        }
        return std::move(*parsed);
    }
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // Waits until a source is ready and returns one of the ready ones, chosen at random so that none has
    // priority. The lecture's own outcomes are handled here: a closed command channel stops the commands
    // being watched, and ends the lecture unless a Stop came.
    asio::awaitable<Woken> select(const Sources& sources, SessionClock& clock);
    // The one place a command is served. While live (`live` is the connection's stream) the command becomes
    // the batch returned for writing; in back-off (`live` null) it is kept for the next connection.
    std::vector<OutgoingMessage> serve_command(SessionCommand& command, Clock::time_point now,
                                               AudioStream* live);

    asio::awaitable<std::shared_ptr<SessionSocket>> connect();
    asio::awaitable<Handshake> hello(const std::shared_ptr<SessionSocket>& socket);
    asio::awaitable<LiveEnd> go_live(const std::shared_ptr<SessionSocket>& socket,
                                     const protocol::server::State& state);
    asio::awaitable<LiveEnd> live_loop(const std::shared_ptr<SessionSocket>& socket, WriteGuard& writes,
                                       AudioStream& stream, Clock::time_point first_silence_deadline);
    std::optional<LiveEnd> serve_live_input(SessionInbox::SocketInput& input);
    // Writes the batch within its time (a base plus its bytes at the lowest rate the service must take).
    asio::awaitable<std::optional<std::string>> send_batch(const std::shared_ptr<SessionSocket>& socket,
                                                           WriteGuard& writes,
                                                           const std::vector<OutgoingMessage>& batch);
    asio::awaitable<void> close_socket(const std::shared_ptr<SessionSocket>& socket);
    asio::awaitable<bool> back_off();
    void on_drop(const LiveEnd& drop);
    void apply_ack(std::uint64_t at_ms);
    void audio_batch(const encode::EncodedAudio& item, AudioStream& stream,
                     std::vector<OutgoingMessage>& batch);
    void collect_packets(AudioStream& stream);

    ClientTask task_;
    asio::any_io_executor executor_;
    std::shared_ptr<Shared> shared_;
    // What hello and the live loop wait by; the back-off waits by the configuration's clock.
    std::shared_ptr<SessionClock> steady_clock_;
    std::mt19937 random_;
    std::uint64_t connection_ = 0;
    std::uint32_t attempt_ = 0;
    // Until the first accepted hello: the last attempt's failure, and the timer that reports it.
    std::string last_failure_ = "no answer yet";
    std::optional<Watchdog> unreachable_report_;
};

}  // namespace tarvik::transport::detail

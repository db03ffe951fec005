#pragma once

// The session task's internals, shared by its outer cycle (session_task.cpp) and its live loop
// (live_loop.cpp). Everything here runs on the task's strand.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "platform/base/variant/overloaded.hpp"
#include "platform/log/log.hpp"
#include "transport/client/audio_stream.hpp"
#include "transport/client/client_task.hpp"
#include "transport/client/connection.hpp"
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

class SessionRun {
  public:
    SessionRun(ClientTask task, asio::any_io_executor executor)
        : task_(std::move(task)),
          executor_(executor),
          shared_(std::make_shared<Shared>(executor, std::move(task_.commands))),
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
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    asio::awaitable<std::shared_ptr<SessionSocket>> connect();
    asio::awaitable<Handshake> hello(const std::shared_ptr<SessionSocket>& socket);
    asio::awaitable<LiveEnd> go_live(const std::shared_ptr<SessionSocket>& socket,
                                     const protocol::server::State& state);
    asio::awaitable<LiveEnd> live_loop(const std::shared_ptr<SessionSocket>& socket, AudioStream& stream,
                                       Clock::time_point first_silence_deadline);
    asio::awaitable<std::optional<std::string>> send_batch(const std::shared_ptr<SessionSocket>& socket,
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
    std::mt19937 random_;
    std::uint64_t connection_ = 0;
    std::uint32_t attempt_ = 0;
    // Until the first accepted hello: the last attempt's failure, and the timer that reports it.
    std::string last_failure_ = "no answer yet";
    std::optional<Watchdog> unreachable_report_;
};

}  // namespace tarvik::transport::detail

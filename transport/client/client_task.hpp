#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/channel/channel.hpp"
#include "platform/base/tls/tls_config.hpp"
#include "transport/client/replay_buffer.hpp"
#include "transport/client/requests.hpp"
#include "transport/client/session_types.hpp"
#include "transport/client/transport_config.hpp"

namespace tarvik::transport {

// How far the service has acknowledged the audio replayed at the last going-live; none when nothing was
// replayed or the replay was fully acknowledged.
struct ReplayAck {
    enum class State : std::uint8_t { unacknowledged = 0, partial = 1 };
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    State state = State::unacknowledged;
};

// The session task's state. Owned by the task alone, which runs on one strand: no lock.
struct ClientTask {
    ClientTask(TransportConfig transport_config, platform::Receiver<SessionCommand> command_receiver,
               platform::Sender<SessionEvent> event_sender, platform::TlsClientConfig tls_config)
        : config(std::move(transport_config)),
          commands(std::move(command_receiver)),
          events(std::move(event_sender)),
          tls(std::move(tls_config)),
          replay(config.replay_window_ms) {
        if (!config.back_off_clock) {
            config.back_off_clock = make_steady_session_clock();
        }
    }

    TransportConfig config;
    platform::Receiver<SessionCommand> commands;
    platform::Sender<SessionEvent> events;
    platform::TlsClientConfig tls;

    // The service's timeline offset from the first accepted session; never changed afterwards.
    std::optional<std::uint64_t> timeline_offset_ms;
    ReplayBuffer replay;
    Outbox outbox;
    SentRequests sent;
    std::uint64_t ping_seq = 0;
    std::optional<std::string> session_id;
    std::optional<std::chrono::steady_clock::time_point> stop_deadline;
    std::optional<std::chrono::steady_clock::time_point> live_since;
    std::optional<ReplayAck> replay_ack;
    // Drops with close code 1012 while the last replay was wholly unacknowledged.
    std::uint32_t restart_drops = 0;
    std::uint64_t acked_ms = 0;  // local ms up to which the service acknowledged audio
    std::uint64_t packets_sent = 0;
    ClientRole role = ClientRole::source;
    bool audio_sent = false;
    bool stopping = false;
    bool commands_open = true;
    std::optional<CapturePhase> last_phase;
};

}  // namespace tarvik::transport

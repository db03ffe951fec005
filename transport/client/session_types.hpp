#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "encode/encoded_audio.hpp"
#include "transport/client/session_protocol.hpp"

namespace tarvik::transport {

// The session task's phase as the recorder sees it. Reported only when it changes.
enum class CapturePhase : std::uint8_t { connecting = 0, live = 1, reconnecting = 2, over = 3 };

// How the service closed a session for good (none: it did not, which a value-initialised kind also says).
enum class CloseKind : std::uint8_t { none = 0, replaced = 1, refused = 2 };

struct SocketDrop {
    std::string reason;
    CloseKind kind = CloseKind::none;
};
struct ReconnectReport {
    std::uint64_t replayed_ms = 0;
    std::uint64_t lost_ms = 0;
};
struct AudioSecondsSent {
    double seconds = 0;
};
// The service has not accepted the session once since the task started, for longer than the configured
// time; reason is the failure of the attempt before. Reported once; the task keeps trying.
struct Unreachable {
    std::string reason;
};
using TelemetryEvent = std::variant<SocketDrop, ReconnectReport, AudioSecondsSent, Unreachable>;

// An item of the command channel (recorder -> session task).
struct SessionCommand {
    struct Audio {
        encode::EncodedAudio item;
    };
    // A request or report for the service: written at once when live, kept for the next connection
    // during back-off.
    struct Send {
        ClientMessage message;
    };
    // The lecture ends: send stop and wait a grace time for the service to end the session.
    struct Stop {};
    std::variant<Audio, Send, Stop> value;
};

// An item of the event channel (session task -> events task).
struct SessionEvent {
    struct Message {
        ServerMessage message;
    };
    struct Phase {
        CapturePhase phase;
    };
    struct Telemetry {
        TelemetryEvent event;
    };
    // A service frame that failed to parse or check, or a binary frame while live.
    struct Rejected {
        std::string raw;
        std::string error;
    };
    std::variant<Message, Phase, Telemetry, Rejected> value;
};

}  // namespace tarvik::transport

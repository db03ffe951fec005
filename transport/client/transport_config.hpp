#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "encode/capture_clock.hpp"
#include "transport/client/session_clock.hpp"

namespace tarvik::transport {

using namespace std::chrono_literals;

// Everything the session task needs; the recorder fills it in and hands it over by value.
struct TransportConfig {
    // Session WebSocket address with its "session" query key already added (see session_address).
    std::string url;
    std::string lecture_id;
    std::string token;
    // Added to the upgrade request in order; a refused upgrade is tried once more without them.
    std::vector<std::pair<std::string, std::string>> extra_headers;

    // OpusHead / OpusTags values.
    std::string opus_vendor;
    std::uint32_t input_rate_hz = capture::kSampleRateHz;
    std::uint16_t pre_skip = 0;

    // Defaults are the values a lecture runs with; tests shorten them.
    std::chrono::nanoseconds backoff_base = 250ms;
    std::chrono::nanoseconds backoff_cap = 4s;
    std::chrono::nanoseconds connect_timeout = 10s;
    std::chrono::nanoseconds hello_timeout = 20s;
    std::chrono::nanoseconds keepalive_interval = 5s;
    std::chrono::nanoseconds silence_timeout = 15s;
    std::chrono::nanoseconds send_timeout_base = 5s;
    // A session the service has not accepted once this long after the start is reported unreachable, so the
    // student sees an error instead of a lasting "starting"; the task still tries on, and the audio waits in
    // the replay buffer.
    std::chrono::nanoseconds unreachable_after = 15s;
    // How long a stopping session waits for the service's "ended".
    std::chrono::nanoseconds stop_grace = 15s;
    // A connection live for this long resets the back-off when it drops.
    std::chrono::nanoseconds stable_connection = 30s;
    // What the back-off waits by; null for the steady clock.
    std::shared_ptr<SessionClock> back_off_clock;

    // The pipeline's audio time, read when a resume is built.
    encode::CaptureClock capture_clock = encode::make_capture_clock();
    std::uint64_t replay_window_ms = 120'000;

    // A service message above this size is refused (reported as rejected) instead of being held.
    std::size_t max_incoming_message_bytes = 4 * 1024 * 1024;
};

}  // namespace tarvik::transport

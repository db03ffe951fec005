/*
 * Runs one session task on a private thread and gives a test both ends of its channels. Commands
 * go in through commands_, and events come back through receiver_ on the caller's thread, where
 * wait_for moves them into events_, so that vector needs no lock. The thread finishes only when
 * the task does, which is why destruction first lets go of the sender. The free functions classify
 * events and build the commands that scenarios send.
 */
#include "transport/client/testing/session_harness.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace tarvik::transport::testing {

// Fields not set here keep their TransportConfig defaults, for example unreachable_after at 15s.
// The keepalive interval stays below the silence timeout.
TransportConfig short_timings(std::string url) {
    TransportConfig config;
    config.url = std::move(url);
    config.lecture_id = "lecture-1";
    config.token = "token-1";
    config.opus_vendor = "test vendor";
    config.pre_skip = 312;
    config.backoff_base = 20ms;
    config.backoff_cap = 100ms;
    config.connect_timeout = 2s;
    config.hello_timeout = 2s;
    config.keepalive_interval = 1s;
    config.silence_timeout = 5s;
    config.send_timeout_base = 2s;
    config.stop_grace = 3s;
    config.stable_connection = 30s;
    return config;
}

SessionHarness::SessionHarness(TransportClient client)
    : commands_(std::move(client.commands)), receiver_(std::move(client.events)) {
    // Queued before the thread starts, because run() returns at once when the context has no work.
    // With detached, the coroutine's outcome is dropped, so a test learns of it through events
    // alone.
    boost::asio::co_spawn(context_, run_session_task(std::move(client.task)), boost::asio::detached);
    thread_ = std::thread([this] { context_.run(); });
}

// Dropping the sender ends a session that was never stopped; join() would otherwise wait on a task
// still expecting commands. Resetting again after release_commands() does nothing.
SessionHarness::~SessionHarness() {
    commands_.reset();
    thread_.join();
}

std::optional<SessionEvent> SessionHarness::wait_for(const std::function<bool(const SessionEvent&)>& accept,
                                                     std::chrono::milliseconds limit) {
    // Fixed once, so rejected events do not prolong the wait: with a 20 s limit, an event after 15
    // s leaves 5 s. Events read by an earlier call are not offered to the predicate again.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= 0ms) {
            return std::nullopt;
        }
        auto event = receiver_.receive_for(left);
        if (!event) {
            if (event.error() == platform::ReceiveError::closed) {
                return std::nullopt;
            }
            continue;
        }
        // Kept before the predicate runs, so rejected events show up in events() too.
        events_.push_back(*event);
        if (accept(events_.back())) {
            return events_.back();
        }
    }
}

bool SessionHarness::wait_over(std::chrono::milliseconds limit) {
    return wait_for([](const SessionEvent& event) { return is_phase(event, CapturePhase::over); }, limit)
        .has_value();
}

bool is_phase(const SessionEvent& event, CapturePhase phase) {
    const auto* reported = std::get_if<SessionEvent::Phase>(&event.value);
    return reported != nullptr && reported->phase == phase;
}

// The pointer reaches into the event. For an element of events(), a later wait_for may reallocate
// the vector and leave it dangling.
const SocketDrop* as_socket_drop(const SessionEvent& event) {
    const auto* telemetry = std::get_if<SessionEvent::Telemetry>(&event.value);
    return telemetry != nullptr ? std::get_if<SocketDrop>(&telemetry->event) : nullptr;
}

const ReconnectReport* as_reconnect(const SessionEvent& event) {
    const auto* telemetry = std::get_if<SessionEvent::Telemetry>(&event.value);
    return telemetry != nullptr ? std::get_if<ReconnectReport>(&telemetry->event) : nullptr;
}

const ServerMessage* as_message(const SessionEvent& event) {
    const auto* message = std::get_if<SessionEvent::Message>(&event.value);
    return message != nullptr ? &message->message : nullptr;
}

SessionCommand audio_chunk(std::uint64_t start_ms, std::size_t packet_bytes) {
    encode::Packets packets{{}, start_ms};
    for (std::uint64_t i = 0; i < 5; ++i) {
        // Counts 20 ms steps, rounding down: start_ms 6000 gives tags 300 to 304, and the next
        // chunk follows on at 6100.
        const std::uint64_t tag = (start_ms + 20 * i) / 20;
        // At least 5 bytes, to hold the TOC byte and the four tag bytes.
        encode::OpusPacket packet(std::max<std::size_t>(packet_bytes, 5), 0x5a);
        packet[0] = 0x48;  // SILK wide-band, one 20 ms frame
        for (std::size_t byte = 0; byte < 4; ++byte) {
            // Shifts by 24, 16, 8 and 0 bits, so tag 300 becomes 00 00 01 2c.
            packet[1 + byte] = static_cast<std::uint8_t>(tag >> (24 - 8 * byte));
        }
        packets.packets.push_back(std::move(packet));
    }
    return SessionCommand{SessionCommand::Audio{std::move(packets)}};
}

SessionCommand speech_start(std::uint64_t at_ms) {
    return SessionCommand{SessionCommand::Audio{encode::SpeechStart{at_ms}}};
}
SessionCommand speech_end(std::uint64_t at_ms) {
    return SessionCommand{SessionCommand::Audio{encode::SpeechEnd{at_ms}}};
}
SessionCommand request(ClientMessage message) {
    return SessionCommand{SessionCommand::Send{std::move(message)}};
}

ClientMessage assist_request() {
    return protocol::client::Assist{};
}
ClientMessage card_dismissed_request(std::uint64_t at_ms) {
    return protocol::client::CardDismissed{at_ms, protocol::CardTrigger::question};
}
ClientMessage pin_professor_request(const std::string& segment_id) {
    return protocol::client::PinProfessor{segment_id};
}

std::string_view message_type(const SessionEvent& event) {
    const auto* message = as_message(event);
    return message != nullptr ? protocol::type_name(*message) : std::string_view();
}

}  // namespace tarvik::transport::testing

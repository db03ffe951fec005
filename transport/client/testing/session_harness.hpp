#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "transport/client/transport_client.hpp"

namespace tarvik::transport::testing {

using namespace std::chrono_literals;

// Timings short enough for tests; the scenario sets what it needs on top.
TransportConfig short_timings(std::string url);

// One session task on its own io_context thread, with the test holding the command sender and the
// event receiver. Used from the test thread only.
class SessionHarness {
  public:
    explicit SessionHarness(TransportConfig config)
        : SessionHarness(new_transport_client_with_tls(std::move(config), nullptr)) {}
    ~SessionHarness();

    void send(SessionCommand command) { commands_->send(std::move(command)); }
    // Lets go of the command sender: without a stop, the session ends.
    void release_commands() { commands_.reset(); }

    // Waits for an event the predicate accepts; every event read is kept in events().
    std::optional<SessionEvent> wait_for(const std::function<bool(const SessionEvent&)>& accept,
                                         std::chrono::milliseconds limit = 20s);
    // Waits for phase over; true when it came.
    bool wait_over(std::chrono::milliseconds limit = 20s);
    const std::vector<SessionEvent>& events() const { return events_; }

  private:
    explicit SessionHarness(TransportClient client);

    boost::asio::io_context context_;
    std::optional<platform::Sender<SessionCommand>> commands_;
    platform::Receiver<SessionEvent> receiver_;
    std::vector<SessionEvent> events_;
    std::thread thread_;
};

// Predicates and builders for scenarios.
bool is_phase(const SessionEvent& event, CapturePhase phase);
const SocketDrop* as_socket_drop(const SessionEvent& event);
const ReconnectReport* as_reconnect(const SessionEvent& event);
const ServerMessage* as_message(const SessionEvent& event);
// The "type" of a Message event; empty for other events.
std::string_view message_type(const SessionEvent& event);

// Five 20 ms packets starting at start_ms; each packet is a valid Opus TOC byte followed by its start time
// (ms / 20, 32-bit big-endian) and filler up to packet_bytes.
SessionCommand audio_chunk(std::uint64_t start_ms, std::size_t packet_bytes = 5);
SessionCommand speech_start(std::uint64_t at_ms);
SessionCommand speech_end(std::uint64_t at_ms);
SessionCommand request(ClientMessage message);

ClientMessage assist_request();
ClientMessage card_dismissed_request(std::uint64_t at_ms);
ClientMessage pin_professor_request(const std::string& segment_id);

}  // namespace tarvik::transport::testing

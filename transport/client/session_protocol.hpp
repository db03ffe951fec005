#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result/result.hpp"
#include "transport/protocol/placeholder_protocol.hpp"

namespace tarvik::transport {

// The few protocol operations the session task needs, in one place.

using protocol::ClientMessage;
using protocol::ClientRole;
using protocol::ServerMessage;

std::string hello_frame(const std::string& lecture_id, const std::string& token);
std::string resume_frame(const std::string& session_id, std::uint64_t last_ack_ms,
                         std::uint64_t buffer_from_ms, std::uint64_t buffer_to_ms);
std::string stop_frame();
// The text frame of a request; none for a self_speech of a listener.
std::optional<std::string> request_frame(const ClientMessage& message, ClientRole role,
                                         std::optional<std::uint64_t> timeline_offset_ms);
bool is_card_dismissed(const ClientMessage& message);

// The requests that an answer from the service settles.
enum class AnsweredRequest { assist, suggest, catch_up };
bool is_request(const ClientMessage& message, AnsweredRequest kind);

Result<ServerMessage> parse_frame(std::string_view text);

struct StateFields {
    ClientRole role = ClientRole::source;
    std::string session_id;
    std::uint64_t timeline_offset_ms = 0;
};
std::optional<StateFields> state_fields(const ServerMessage& message);
std::optional<std::uint64_t> ack_at_ms(const ServerMessage& message);
bool is_ended(const ServerMessage& message);
// Which request a message answers: a card with trigger assist or assist_empty answer an assist, and so on.
std::optional<AnsweredRequest> answered_request(const ServerMessage& message);

}  // namespace tarvik::transport

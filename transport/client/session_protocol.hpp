#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/result/result.hpp"
#include "transport/protocol/client_message.hpp"
#include "transport/protocol/server_message.hpp"
#include "transport/protocol/validation.hpp"

namespace tarvik::transport {

// The protocol vocabulary of the session task, in one place.

using protocol::ClientMessage;
using protocol::ClientRole;
using protocol::ServerMessage;

// Fails only when the lecture id or token is not valid UTF-8.
Result<std::string> hello_frame(const std::string& lecture_id, const std::string& token);
// The session id comes from a parsed service message, so it is valid UTF-8 and the frame is always made.
std::string resume_frame(const std::string& session_id, std::uint64_t last_ack_ms,
                         std::uint64_t buffer_from_ms, std::uint64_t buffer_to_ms);
std::string stop_frame();

bool is_card_dismissed(const ClientMessage& message);

// The requests that an answer from the service settles.
enum class AnsweredRequest { assist, suggest, catch_up };
bool is_request(const ClientMessage& message, AnsweredRequest kind);
// Which request a message answers: a card with trigger assist or assist_empty an assist, and so on.
std::optional<AnsweredRequest> answered_request(const ServerMessage& message);

}  // namespace tarvik::transport

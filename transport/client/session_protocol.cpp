#include "transport/client/session_protocol.hpp"

namespace tarvik::transport {

Result<std::string> hello_frame(const std::string& lecture_id, const std::string& token) {
    return protocol::serialize_client_message(protocol::client::Hello{lecture_id, token});
}

std::string resume_frame(const std::string& session_id, std::uint64_t last_ack_ms,
                         std::uint64_t buffer_from_ms, std::uint64_t buffer_to_ms) {
    return protocol::serialize_client_message(
               protocol::client::Resume{session_id, last_ack_ms, buffer_from_ms, buffer_to_ms})
        .value_or("");
}

std::string stop_frame() {
    return *protocol::serialize_client_message(protocol::client::Stop{});
}

bool is_card_dismissed(const ClientMessage& message) {
    return std::holds_alternative<protocol::client::CardDismissed>(message);
}

bool is_request(const ClientMessage& message, AnsweredRequest kind) {
    switch (kind) {
        case AnsweredRequest::assist:
            return protocol::is_assist_request(message);
        case AnsweredRequest::suggest:
            return protocol::is_suggest_request(message);
        case AnsweredRequest::catch_up:
            return protocol::is_catch_up_request(message);
    }
    return false;
}

std::optional<AnsweredRequest> answered_request(const ServerMessage& message) {
    if (std::holds_alternative<protocol::server::AssistEmpty>(message)) {
        return AnsweredRequest::assist;
    }
    if (const auto* card = std::get_if<protocol::server::Card>(&message)) {
        return card->trigger == protocol::CardTrigger::assist ? std::optional(AnsweredRequest::assist)
                                                              : std::nullopt;
    }
    if (std::holds_alternative<protocol::server::SuggestResult>(message) ||
        std::holds_alternative<protocol::server::SuggestEmpty>(message)) {
        return AnsweredRequest::suggest;
    }
    if (std::holds_alternative<protocol::server::CatchUpResult>(message) ||
        std::holds_alternative<protocol::server::CatchUpEmpty>(message)) {
        return AnsweredRequest::catch_up;
    }
    return std::nullopt;
}

}  // namespace tarvik::transport

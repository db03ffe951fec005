#include "transport/client/session_protocol.hpp"

namespace tarvik::transport {

namespace {
std::string quoted(const std::string& text) {
    return boost::json::serialize(boost::json::value(text));
}
}  // namespace

std::string hello_frame(const std::string& lecture_id, const std::string& token) {
    return protocol::serialize_client_message(
        {"hello", ",\"lecture_id\":" + quoted(lecture_id) + ",\"token\":" + quoted(token)});
}

std::string resume_frame(const std::string& session_id, std::uint64_t last_ack_ms,
                         std::uint64_t buffer_from_ms, std::uint64_t buffer_to_ms) {
    return protocol::serialize_client_message(
        {"resume", ",\"session_id\":" + quoted(session_id) + ",\"last_ack_ms\":" +
                       std::to_string(last_ack_ms) + ",\"buffer_from_ms\":" + std::to_string(buffer_from_ms) +
                       ",\"buffer_to_ms\":" + std::to_string(buffer_to_ms)});
}

std::string stop_frame() {
    return protocol::serialize_client_message({"stop", ""});
}

std::optional<std::string> request_frame(const ClientMessage& message, ClientRole role,
                                         std::optional<std::uint64_t> timeline_offset_ms) {
    return protocol::client_message_frame(message, role, timeline_offset_ms);
}

bool is_card_dismissed(const ClientMessage& message) {
    return message.type == "card_dismissed";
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

Result<ServerMessage> parse_frame(std::string_view text) {
    return protocol::parse_server_message(text);
}

std::optional<StateFields> state_fields(const ServerMessage& message) {
    if (message.type != "state") {
        return std::nullopt;
    }
    const auto& object = message.value.as_object();
    return StateFields{
        object.at("role").as_string() == "listener" ? ClientRole::listener : ClientRole::source,
        std::string(object.at("session_id").as_string()),
        object.at("timeline_offset_ms").to_number<std::uint64_t>()};
}

std::optional<std::uint64_t> ack_at_ms(const ServerMessage& message) {
    if (message.type != "ack") {
        return std::nullopt;
    }
    return message.value.as_object().at("at_ms").to_number<std::uint64_t>();
}

bool is_ended(const ServerMessage& message) {
    return message.type == "ended";
}

std::optional<AnsweredRequest> answered_request(const ServerMessage& message) {
    if (message.type == "assist_empty" ||
        (message.type == "card" && message.value.as_object().at("trigger").as_string() == "assist")) {
        return AnsweredRequest::assist;
    }
    if (message.type == "suggest_result" || message.type == "suggest_empty") {
        return AnsweredRequest::suggest;
    }
    if (message.type == "catch_up_result" || message.type == "catch_up_empty") {
        return AnsweredRequest::catch_up;
    }
    return std::nullopt;
}

}  // namespace tarvik::transport

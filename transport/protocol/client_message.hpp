#pragma once

// What the desktop program says to the session service in text frames. Each message is written as one compact
// JSON object: "type" first, then the fields in the order declared here, absent optional fields left out.
// Messages are plain values; the functions keep no state and are thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/result/result.hpp"
#include "transport/protocol/records.hpp"

namespace tarvik::protocol {

namespace client {

// The first frame of every connection.
struct Hello {
    std::string lecture_id;
    std::string token;
    friend bool operator==(const Hello&, const Hello&) = default;
};
// Speech start or end, on the service's timeline.
struct Vad {
    bool speaking = false;
    std::uint64_t at_ms = 0;
    friend bool operator==(const Vad&, const Vad&) = default;
};
struct PinProfessor {
    std::string segment_id;
    friend bool operator==(const PinProfessor&, const PinProfessor&) = default;
};
struct CardFeedback {
    std::uint64_t at_ms = 0;
    bool useful = false;
    friend bool operator==(const CardFeedback&, const CardFeedback&) = default;
};
struct CardDismissed {
    std::uint64_t at_ms = 0;
    CardTrigger trigger = CardTrigger::name;
    friend bool operator==(const CardDismissed&, const CardDismissed&) = default;
};
struct Assist {
    friend bool operator==(const Assist&, const Assist&) = default;
};
struct CatchUp {
    std::uint8_t window_min = 0;
    friend bool operator==(const CatchUp&, const CatchUp&) = default;
};
struct Suggest {
    friend bool operator==(const Suggest&, const Suggest&) = default;
};
struct KeepGoing {
    friend bool operator==(const KeepGoing&, const KeepGoing&) = default;
};
// Asks to continue an earlier session after a reconnect.
struct Resume {
    std::string session_id;
    std::uint64_t last_ack_ms = 0;
    std::optional<std::uint64_t> buffer_from_ms;
    std::optional<std::uint64_t> buffer_to_ms;
    friend bool operator==(const Resume&, const Resume&) = default;
};
struct Stop {
    friend bool operator==(const Stop&, const Stop&) = default;
};
// A span in which the student spoke, on the local audio clock until its frame is made.
struct SelfSpeech {
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    friend bool operator==(const SelfSpeech&, const SelfSpeech&) = default;
};
struct PickSlides {
    std::vector<std::string> deck_ids;
    friend bool operator==(const PickSlides&, const PickSlides&) = default;
};
struct SetMode {
    SessionMode mode = SessionMode::lecture;
    friend bool operator==(const SetMode&, const SetMode&) = default;
};

}  // namespace client

using ClientMessage =
    std::variant<client::Hello, client::Vad, client::PinProfessor, client::CardFeedback,
                 client::CardDismissed, client::Assist, client::CatchUp, client::Suggest, client::KeepGoing,
                 client::Resume, client::Stop, client::SelfSpeech, client::PickSlides, client::SetMode>;

// The message as one compact JSON text. Fails only when a text is not valid UTF-8 (it could not be sent in a
// WebSocket text frame).
Result<std::string> serialize_client_message(const ClientMessage& message);

// local_ms moved onto the session's timeline; saturates at the largest value rather than wrap, since the
// offset comes from the service. Before the first accepted state message the offset is none and counts as 0.
std::uint64_t to_session_time(std::uint64_t local_ms, std::optional<std::uint64_t> timeline_offset_ms);

// The payload of the text frame that carries the message, or nothing when no frame is to be sent: a
// self_speech for a listener (its times are otherwise shifted onto the session's timeline), or a message that
// cannot be written. Every other message is framed whatever the role.
std::optional<std::string> client_message_frame(const ClientMessage& message, ClientRole role,
                                                std::optional<std::uint64_t> timeline_offset_ms);

// Whether the message is the request that an arriving answer settles.
bool is_assist_request(const ClientMessage& message);
bool is_suggest_request(const ClientMessage& message);
bool is_catch_up_request(const ClientMessage& message);

}  // namespace tarvik::protocol

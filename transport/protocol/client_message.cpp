/*
 * Turns client messages into the JSON text of WebSocket frames. Visiting the variant selects, by
 * overload, the type name and the field writer for the alternative held, and the writer's finish
 * step delivers either the text or an error. Framing sits on top of that: it decides whether a
 * message is sent at all and moves self_speech times onto the session's timeline. Each call builds
 * its own writer, so calls share no state.
 */
#include "transport/protocol/client_message.hpp"

#include <limits>

#include "platform/base/json/writer.hpp"

namespace tarvik::protocol {
namespace {

// The type name and fields of each variant, in wire order.
std::string_view type_of(const client::Hello&) {
    return "hello";
}
std::string_view type_of(const client::Vad&) {
    return "vad";
}
std::string_view type_of(const client::PinProfessor&) {
    return "pin_professor";
}
std::string_view type_of(const client::CardFeedback&) {
    return "card_feedback";
}
std::string_view type_of(const client::CardDismissed&) {
    return "card_dismissed";
}
std::string_view type_of(const client::Assist&) {
    return "assist";
}
std::string_view type_of(const client::CatchUp&) {
    return "catch_up";
}
std::string_view type_of(const client::Suggest&) {
    return "suggest";
}
std::string_view type_of(const client::KeepGoing&) {
    return "keep_going";
}
std::string_view type_of(const client::Resume&) {
    return "resume";
}
std::string_view type_of(const client::Stop&) {
    return "stop";
}
std::string_view type_of(const client::SelfSpeech&) {
    return "self_speech";
}
std::string_view type_of(const client::PickSlides&) {
    return "pick_slides";
}
std::string_view type_of(const client::SetMode&) {
    return "set_mode";
}

// These overloads are preferred to the catch-all template below them. A new variant with fields
// but no overload here would still compile and go out with its type alone, whereas a missing
// type_of overload stops the build.
void write_fields(json::Writer& out, const client::Hello& m) {
    out.member("lecture_id", m.lecture_id).member("token", m.token);
}
void write_fields(json::Writer& out, const client::Vad& m) {
    out.member("speaking", m.speaking).member("at_ms", m.at_ms);
}
void write_fields(json::Writer& out, const client::PinProfessor& m) {
    out.member("segment_id", m.segment_id);
}
void write_fields(json::Writer& out, const client::CardFeedback& m) {
    out.member("at_ms", m.at_ms).member("useful", m.useful);
}
void write_fields(json::Writer& out, const client::CardDismissed& m) {
    out.member("at_ms", m.at_ms).member("trigger", to_string(m.trigger));
}
void write_fields(json::Writer& out, const client::CatchUp& m) {
    // The 8-bit value has to come out as a number, 255 as 255, not as a character.
    out.member("window_min", m.window_min);
}
void write_fields(json::Writer& out, const client::Resume& m) {
    // Each buffer bound is left out on its own, so a message may carry buffer_to_ms without
    // buffer_from_ms. last_ack_ms is written even when it is 0.
    out.member("session_id", m.session_id)
        .member("last_ack_ms", m.last_ack_ms)
        .optional_member("buffer_from_ms", m.buffer_from_ms)
        .optional_member("buffer_to_ms", m.buffer_to_ms);
}
void write_fields(json::Writer& out, const client::SelfSpeech& m) {
    // Writes the times as they stand; client_message_frame has shifted them by then, but a direct
    // call to serialize_client_message gives local times.
    out.member("from_ms", m.from_ms).member("to_ms", m.to_ms);
}
void write_fields(json::Writer& out, const client::PickSlides& m) {
    // An empty list is still written, as [], rather than left out.
    out.key("deck_ids").begin_array();
    for (const std::string& id : m.deck_ids) {
        out.value(id);
    }
    out.end_array();
}
void write_fields(json::Writer& out, const client::SetMode& m) {
    out.member("mode", to_string(m.mode));
}
// assist, suggest, keep_going and stop carry no fields.
template <class Message>
void write_fields(json::Writer&, const Message&) {}

}  // namespace

Result<std::string> serialize_client_message(const ClientMessage& message) {
    json::Writer out;
    std::visit(
        [&](const auto& variant) {
            out.begin_object().member("type", type_of(variant));
            write_fields(out, variant);
            out.end_object();
        },
        message);
    // The writing steps above return no status to check; a text that is not valid UTF-8 shows up
    // as an error here.
    return std::move(out).finish();
}

std::uint64_t to_session_time(std::uint64_t local_ms, std::optional<std::uint64_t> timeline_offset_ms) {
    std::uint64_t offset = timeline_offset_ms.value_or(0);
    // Compares against the room left instead of adding first, since the sum itself could wrap.
    // With an offset of max - 15 the room is 15: 10 becomes max - 5, and 20 becomes max.
    if (local_ms > std::numeric_limits<std::uint64_t>::max() - offset) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return local_ms + offset;
}

std::optional<std::string> client_message_frame(const ClientMessage& message, ClientRole role,
                                                std::optional<std::uint64_t> timeline_offset_ms) {
    Result<std::string> text;
    if (const auto* span = std::get_if<client::SelfSpeech>(&message)) {
        if (role == ClientRole::listener) {
            return std::nullopt;
        }
        // Shifts into a new message, 1000 to 2500 becoming 41000 to 42500 at offset 40000. The
        // caller's message keeps its local times and can be framed again with another offset.
        text = serialize_client_message(client::SelfSpeech{to_session_time(span->from_ms, timeline_offset_ms),
                                                           to_session_time(span->to_ms, timeline_offset_ms)});
    } else {
        // The offset is not applied here, so at_ms in vad, card_feedback and card_dismissed must
        // already be session time.
        text = serialize_client_message(message);
    }
    // The error is dropped, so the caller cannot tell an unwritable message from one withheld from
    // a listener.
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

bool is_assist_request(const ClientMessage& message) {
    return std::holds_alternative<client::Assist>(message);
}
// Only the alternative held counts; keep_going is a separate one and does not match.
bool is_suggest_request(const ClientMessage& message) {
    return std::holds_alternative<client::Suggest>(message);
}
bool is_catch_up_request(const ClientMessage& message) {
    return std::holds_alternative<client::CatchUp>(message);
}

}  // namespace tarvik::protocol

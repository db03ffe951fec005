#pragma once

// The messages the lecture-session service sends, one JSON value per text frame, their reader and writer.
//
// A message is an object whose "type" member (wherever it stands) names the variant, or an array of the type
// name followed by the field values in declaration order. The 21 variants below are declared in the order of
// ServerMessage's alternatives, which is also the order of the type names in the unknown-type error.
// Contents are not checked here; parse_server_message (validation.hpp) does that.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result/result.hpp"
#include "transport/protocol/records.hpp"

namespace tarvik::protocol {

namespace server {

struct State {
    ClientRole role = ClientRole::listener;
    std::string session_id;
    std::uint64_t timeline_offset_ms = 0;  // session time = local audio time + offset
    friend bool operator==(const State&, const State&) = default;
};

struct Tokens {
    std::vector<SttToken> tokens;
    friend bool operator==(const Tokens&, const Tokens&) = default;
};

struct Roster {
    SpeakerRoster roster;
    friend bool operator==(const Roster&, const Roster&) = default;
};

struct Card {
    CardTrigger trigger = CardTrigger::name;
    std::uint64_t at_ms = 0;   // names the card in card_withdrawn, answer and the client's card feedback
    std::string concept_text;  // JSON key "concept"
    std::string context;
    std::vector<KeyedFragment> fragments;
    std::optional<std::string> answer;
    std::optional<std::string> key;  // the words of the answer to highlight
    std::optional<bool> steps;
    std::optional<std::string> name;
    std::optional<std::vector<CardAlso>> also;
    std::optional<LookupState> lookup;
    std::optional<WebSource> source;
    friend bool operator==(const Card&, const Card&) = default;
};

struct CardWithdrawn {
    std::uint64_t at_ms = 0;
    friend bool operator==(const CardWithdrawn&, const CardWithdrawn&) = default;
};

struct Notes {
    std::string outline;
    friend bool operator==(const Notes&, const Notes&) = default;
};

struct Wrap {
    std::string about;
    std::vector<Fragment> owe;
    std::vector<std::string> gaps;
    friend bool operator==(const Wrap&, const Wrap&) = default;
};

struct CatchUpResult {
    std::uint8_t window_min = 0;
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::optional<KeyedFragment> now;  // nullable
    std::vector<KeyedFragment> bullets;
    std::vector<Fragment> alerts;
    friend bool operator==(const CatchUpResult&, const CatchUpResult&) = default;
};

struct CatchUpEmpty {
    std::uint8_t window_min = 0;
    EmptyReason reason = EmptyReason::nothing_heard;
    friend bool operator==(const CatchUpEmpty&, const CatchUpEmpty&) = default;
};

struct SuggestResult {
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::vector<Suggestion> questions;
    friend bool operator==(const SuggestResult&, const SuggestResult&) = default;
};

struct SuggestEmpty {
    EmptyReason reason = EmptyReason::nothing_heard;
    friend bool operator==(const SuggestEmpty&, const SuggestEmpty&) = default;
};

struct AssistEmpty {
    AssistEmptyReason reason = AssistEmptyReason::nothing_heard;
    friend bool operator==(const AssistEmpty&, const AssistEmpty&) = default;
};

struct ClassOver {
    std::uint64_t stops_at_ms = 0;  // the session time at which the recording stops
    friend bool operator==(const ClassOver&, const ClassOver&) = default;
};

struct KeptGoing {
    friend bool operator==(const KeptGoing&, const KeptGoing&) = default;
};

struct Answer {
    std::uint64_t at_ms = 0;  // the card being answered
    AnswerState state = AnswerState::listening;
    std::optional<std::string> words;
    friend bool operator==(const Answer&, const Answer&) = default;
};

struct Slides {
    std::vector<SlideDeck> decks;
    std::optional<PickedBy> picked_by;  // nullable
    std::optional<std::vector<std::string>> switched_from;
    friend bool operator==(const Slides&, const Slides&) = default;
};

struct SlideNow {
    std::string deck_id;
    std::uint32_t n = 0;               // from 1
    std::optional<std::string> title;  // nullable
    friend bool operator==(const SlideNow&, const SlideNow&) = default;
};

struct Mode {
    SessionMode mode = SessionMode::lecture;
    ModeReason reason = ModeReason::by_class;
    friend bool operator==(const Mode&, const Mode&) = default;
};

struct Points {
    std::string topic;
    std::vector<DiscussionPoint> items;
    std::optional<std::string> nudge;  // nullable
    std::uint64_t at_ms = 0;
    friend bool operator==(const Points&, const Points&) = default;
};

struct Ack {
    std::uint64_t at_ms = 0;  // audio acknowledged up to this session time
    friend bool operator==(const Ack&, const Ack&) = default;
};

struct Ended {
    EndReason reason = EndReason::stopped;
    friend bool operator==(const Ended&, const Ended&) = default;
};

}  // namespace server

using ServerMessage =
    std::variant<server::State, server::Tokens, server::Roster, server::Card, server::CardWithdrawn,
                 server::Notes, server::Wrap, server::CatchUpResult, server::CatchUpEmpty,
                 server::SuggestResult, server::SuggestEmpty, server::AssistEmpty, server::ClassOver,
                 server::KeptGoing, server::Answer, server::Slides, server::SlideNow, server::Mode,
                 server::Points, server::Ack, server::Ended>;

// The "type" names, in the order of ServerMessage's alternatives.
inline constexpr auto server_message_types =
    std::to_array<std::string_view>({"state",          "tokens",         "roster",        "card",
                                     "card_withdrawn", "notes",          "wrap",          "catch_up_result",
                                     "catch_up_empty", "suggest_result", "suggest_empty", "assist_empty",
                                     "class_over",     "kept_going",     "answer",        "slides",
                                     "slide_now",      "mode",           "points",        "ack",
                                     "ended"});

// The "type" name of a message.
std::string_view type_name(const ServerMessage& message);

// The index of the variant that a "type" value names, or the error text.
Result<std::size_t> match_server_message_type(const json::Value& type);

struct ReadMessage {
    ServerMessage message;
    // Bytes of the frame read: the message and the white space after it. Whatever follows is the caller's.
    std::size_t consumed = 0;
};

// Reads one message from the start of a frame's text. Faults in the text itself (malformed JSON, no or a bad
// "type", nesting beyond 127 levels) end in " at line {line} column {column}"; faults in the fields do not.
Result<ReadMessage> deserialize_server_message(std::string_view frame);

// A validated message written again for the student's windows: one compact JSON object, "type" first and the
// fields in declaration order, absent optional fields left out, nullable fields written as null, unknown keys
// of the original gone. Fails only for a text that is not UTF-8 (which validation does not let through).
Result<std::string> serialize_server_message(const ServerMessage& message);

}  // namespace tarvik::protocol

#pragma once

// The records and enumerations that session messages carry, their readers and their writers.
//
// Readers take an already parsed JSON value (consumed) and return the record or one error text. Records are
// read leniently and uniformly (see platform/json/record.hpp): unknown keys skipped, a repeated key refused,
// missing required or nullable keys refused in declaration order, and every record also accepted as an array
// of its field values in declaration order. Optional and nullable fields are std::optional; null or absent
// gives no value.
//
// Times are whole milliseconds on the session's timeline exactly as the service sent them; no offset is
// applied while reading. All functions are pure and thread-safe.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/json/record.hpp"
#include "platform/base/json/value.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::protocol {

// Enumerations travel as fixed lower-case strings; EnumNames<E>::names lists them in declaration order, which
// is also the order of an "unknown variant" error's list.
template <class E>
struct EnumNames;

#define TARVIK_PROTOCOL_ENUM(Name, ...)                                               \
    template <>                                                                       \
    struct EnumNames<Name> {                                                          \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    };

enum class SpeakerRole { professor, student, video, unknown };
TARVIK_PROTOCOL_ENUM(SpeakerRole, "professor", "student", "video", "unknown")
enum class ClientRole { source, listener };
TARVIK_PROTOCOL_ENUM(ClientRole, "source", "listener")
enum class CardTrigger { name, question, assist };
TARVIK_PROTOCOL_ENUM(CardTrigger, "name", "question", "assist")
enum class LookupState { searching, not_found, thinking };
TARVIK_PROTOCOL_ENUM(LookupState, "searching", "not_found", "thinking")
enum class EndReason { stopped, scheduled_end, silence, hard_cap, error };
TARVIK_PROTOCOL_ENUM(EndReason, "stopped", "scheduled_end", "silence", "hard_cap", "error")
enum class AnswerState { listening, right, other, done };
TARVIK_PROTOCOL_ENUM(AnswerState, "listening", "right", "other", "done")
enum class PickedBy { guess, heard, student };
TARVIK_PROTOCOL_ENUM(PickedBy, "guess", "heard", "student")
enum class PointKind { fact, why, link, question };
TARVIK_PROTOCOL_ENUM(PointKind, "fact", "why", "link", "question")
enum class PointState { open, said, mine };
TARVIK_PROTOCOL_ENUM(PointState, "open", "said", "mine")
enum class DeckKind { slides, pdf, document, page };
TARVIK_PROTOCOL_ENUM(DeckKind, "slides", "pdf", "document", "page")
enum class DeckSource { canvas, blackboard, own };
TARVIK_PROTOCOL_ENUM(DeckSource, "canvas", "blackboard", "own")
enum class SessionMode { lecture, discussion };
TARVIK_PROTOCOL_ENUM(SessionMode, "lecture", "discussion")
enum class ModeReason { by_class, by_student };
TARVIK_PROTOCOL_ENUM(ModeReason, "class", "student")
enum class EmptyReason { nothing_heard, no_answer };
TARVIK_PROTOCOL_ENUM(EmptyReason, "nothing_heard", "no_answer")
enum class AssistEmptyReason { nothing_heard, no_card };
TARVIK_PROTOCOL_ENUM(AssistEmptyReason, "nothing_heard", "no_card")

#undef TARVIK_PROTOCOL_ENUM

// The value's JSON string.
template <class E>
constexpr std::string_view to_string(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// One transcript token.
struct SttToken {
    std::string text;
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
    std::optional<std::string> speaker;  // the roster describes a speaker under this label
    bool is_final = false;
    std::optional<std::string> segment_id;
    std::optional<SpeakerRole> role;
    std::optional<std::string> name;
    friend bool operator==(const SttToken&, const SttToken&) = default;
};

// What is known of one speaker.
struct RosterEntry {
    SpeakerRole role = SpeakerRole::unknown;
    std::optional<std::string> name;  // nullable
    friend bool operator==(const RosterEntry&, const RosterEntry&) = default;
};

// Speaker label to entry, iterated in byte order of the labels.
using SpeakerRoster = std::map<std::string, RosterEntry>;

// A further context-and-answer item of a card.
struct CardAlso {
    std::uint64_t at_ms = 0;
    std::string context;
    std::string answer;
    std::optional<std::string> key;
    friend bool operator==(const CardAlso&, const CardAlso&) = default;
};

// A web page that a card cites.
struct WebSource {
    std::string url;
    std::string title;
    std::optional<std::string> icon;  // a PNG data URL
    friend bool operator==(const WebSource&, const WebSource&) = default;
};

// A text anchored at a moment of the lecture.
struct Fragment {
    std::string text;
    std::uint64_t anchor_ms = 0;
    friend bool operator==(const Fragment&, const Fragment&) = default;
};

struct KeyedFragment {
    std::string text;
    std::uint64_t anchor_ms = 0;
    std::optional<std::string> key;
    friend bool operator==(const KeyedFragment&, const KeyedFragment&) = default;
};

// A question worth asking.
struct Suggestion {
    std::string text;
    std::uint64_t anchor_ms = 0;
    std::optional<std::string> key;
    std::optional<std::string> quote;
    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

struct DiscussionPoint {
    std::string id;
    std::string text;
    std::string say;  // what the student could say
    PointKind kind = PointKind::fact;
    PointState state = PointState::open;
    friend bool operator==(const DiscussionPoint&, const DiscussionPoint&) = default;
};

// One deck of course material.
struct SlideDeck {
    std::string id;
    std::string title;
    std::optional<std::string> module;  // nullable
    DeckKind kind = DeckKind::slides;
    std::optional<std::uint32_t> pages;  // nullable
    bool readable = false;
    DeckSource source = DeckSource::own;
    std::optional<std::string> url;  // nullable
    std::optional<std::uint32_t> week;
    std::optional<std::uint32_t> lecture;
    friend bool operator==(const SlideDeck&, const SlideDeck&) = default;
};

// A millisecond value: a whole number in the unsigned 64-bit range as it is; any other non-negative number
// rounded to the nearest whole number, halves away from zero, up to 2^53 - 1. Refusals end in
// "expected a number of ms, not negative".
Result<std::uint64_t> deserialize_ms(json::Value&& value);

// One of the enumeration's strings (or a one-member object naming it, with a null or {} value).
template <class E>
Result<E> read_enum(json::Value&& value) {
    return json::read_enum<E>(std::move(value), EnumNames<E>::names);
}

Result<SttToken> read_stt_token(json::Value&& value);
Result<RosterEntry> read_roster_entry(json::Value&& value);
Result<CardAlso> read_card_also(json::Value&& value);
Result<WebSource> read_web_source(json::Value&& value);
Result<Fragment> read_fragment(json::Value&& value);
Result<KeyedFragment> read_keyed_fragment(json::Value&& value);
Result<Suggestion> read_suggestion(json::Value&& value);
Result<DiscussionPoint> read_discussion_point(json::Value&& value);
Result<SlideDeck> read_slide_deck(json::Value&& value);
// An object of speaker label to entry; a label given twice keeps its last entry.
Result<SpeakerRoster> read_roster(json::Value&& value);

// The same records written back in their compact wire form, from the tables the readers use.
template <class E>
    requires std::is_enum_v<E>
void write_json(json::Writer& out, E value) {
    out.value(to_string(value));
}
void write_json(json::Writer& out, const SttToken& token);
void write_json(json::Writer& out, const RosterEntry& entry);
void write_json(json::Writer& out, const CardAlso& also);
void write_json(json::Writer& out, const WebSource& source);
void write_json(json::Writer& out, const Fragment& fragment);
void write_json(json::Writer& out, const KeyedFragment& fragment);
void write_json(json::Writer& out, const Suggestion& suggestion);
void write_json(json::Writer& out, const DiscussionPoint& point);
void write_json(json::Writer& out, const SlideDeck& deck);

}  // namespace tarvik::protocol

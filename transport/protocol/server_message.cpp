/*
 * Turns JSON frames into ServerMessage values and back. Envelope walks the frame, turns the type
 * name into an index and keeps the other members or elements as parsed values; the index then
 * picks the entry of variant_codecs that builds the record. Writing picks its entry by the
 * variant's own index. Both directions share the constexpr field tables, so a table entry settles
 * a field's key, presence rule and position. The alternatives of ServerMessage,
 * server_message_types, variant_names and variant_codecs must keep one common order, because the
 * same index is used for them.
 */
#include "transport/protocol/server_message.hpp"

#include <type_traits>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/record.hpp"

namespace tarvik::protocol {
namespace {

using json::field;
using json::Presence;
// Required and nullable members must be present, nullable ones possibly as null. Optional ones may
// be missing or null, and both read as nullopt.
constexpr auto required = Presence::required;
constexpr auto nullable = Presence::nullable;
constexpr auto optional = Presence::optional;
constexpr auto text = json::read_string;
constexpr auto flag = json::read_bool;
// Takes fractions, unlike read_unsigned: 5.0 reads as 5 and 1500.5 as 1501, while 2.0 for a u32
// field is refused.
constexpr auto ms = deserialize_ms;

// Variant names as error texts give them, in the order of server_message_types.
constexpr auto variant_names = std::to_array<std::string_view>(
    {"State",     "Tokens",        "Roster",       "Card",          "CardWithdrawn", "Notes",
     "Wrap",      "CatchUpResult", "CatchUpEmpty", "SuggestResult", "SuggestEmpty",  "AssistEmpty",
     "ClassOver", "KeptGoing",     "Answer",       "Slides",        "SlideNow",      "Mode",
     "Points",    "Ack",           "Ended"});

// The order of entries is part of the wire form. An array is matched by position, so
// ["state","source","s-1",250] fills role, session_id and timeline_offset_ms in turn, and the
// written keys follow the same order.
constexpr std::array state_fields{
    field<&server::State::role, read_enum<ClientRole>>("role", required),
    field<&server::State::session_id, text>("session_id", required),
    field<&server::State::timeline_offset_ms, ms>("timeline_offset_ms", required),
};
constexpr std::array tokens_fields{
    field<&server::Tokens::tokens, json::read_list<read_stt_token>>("tokens", required),
};
constexpr std::array roster_fields{
    field<&server::Roster::roster, read_roster>("roster", required),
};
// The optional fields stand last so that an array may stop after fragments; a required field
// behind them would force arrays to spell them out.
constexpr std::array card_fields{
    field<&server::Card::trigger, read_enum<CardTrigger>>("trigger", required),
    field<&server::Card::at_ms, ms>("at_ms", required),
    field<&server::Card::concept_text, text>("concept", required),
    field<&server::Card::context, text>("context", required),
    field<&server::Card::fragments, json::read_list<read_keyed_fragment>>("fragments", required),
    field<&server::Card::answer, text>("answer", optional),
    field<&server::Card::key, text>("key", optional),
    field<&server::Card::steps, flag>("steps", optional),
    field<&server::Card::name, text>("name", optional),
    field<&server::Card::also, json::read_list<read_card_also>>("also", optional),
    field<&server::Card::lookup, read_enum<LookupState>>("lookup", optional),
    field<&server::Card::source, read_web_source>("source", optional),
};
constexpr std::array card_withdrawn_fields{
    field<&server::CardWithdrawn::at_ms, ms>("at_ms", required),
};
constexpr std::array notes_fields{
    field<&server::Notes::outline, text>("outline", required),
};
constexpr std::array wrap_fields{
    field<&server::Wrap::about, text>("about", required),
    field<&server::Wrap::owe, json::read_list<read_fragment>>("owe", required),
    field<&server::Wrap::gaps, json::read_list<json::read_string>>("gaps", required),
};
// window_min must fit eight bits: 300 is an error and is not cut down to 44.
constexpr std::array catch_up_result_fields{
    field<&server::CatchUpResult::window_min, json::read_unsigned<std::uint8_t>>("window_min", required),
    field<&server::CatchUpResult::from_ms, ms>("from_ms", required),
    field<&server::CatchUpResult::to_ms, ms>("to_ms", required),
    field<&server::CatchUpResult::now, read_keyed_fragment>("now", nullable),
    field<&server::CatchUpResult::bullets, json::read_list<read_keyed_fragment>>("bullets", required),
    field<&server::CatchUpResult::alerts, json::read_list<read_fragment>>("alerts", required),
};
constexpr std::array catch_up_empty_fields{
    field<&server::CatchUpEmpty::window_min, json::read_unsigned<std::uint8_t>>("window_min", required),
    field<&server::CatchUpEmpty::reason, read_enum<EmptyReason>>("reason", required),
};
constexpr std::array suggest_result_fields{
    field<&server::SuggestResult::from_ms, ms>("from_ms", required),
    field<&server::SuggestResult::to_ms, ms>("to_ms", required),
    field<&server::SuggestResult::questions, json::read_list<read_suggestion>>("questions", required),
};
constexpr std::array suggest_empty_fields{
    field<&server::SuggestEmpty::reason, read_enum<EmptyReason>>("reason", required),
};
constexpr std::array assist_empty_fields{
    field<&server::AssistEmpty::reason, read_enum<AssistEmptyReason>>("reason", required),
};
constexpr std::array class_over_fields{
    field<&server::ClassOver::stops_at_ms, ms>("stops_at", required),
};
constexpr std::array answer_fields{
    field<&server::Answer::at_ms, ms>("at_ms", required),
    field<&server::Answer::state, read_enum<AnswerState>>("state", required),
    field<&server::Answer::words, text>("words", optional),
};
constexpr std::array slides_fields{
    field<&server::Slides::decks, json::read_list<read_slide_deck>>("decks", required),
    field<&server::Slides::picked_by, read_enum<PickedBy>>("picked_by", nullable),
    field<&server::Slides::switched_from, json::read_list<json::read_string>>("switched_from", optional),
};
constexpr std::array slide_now_fields{
    field<&server::SlideNow::deck_id, text>("deck_id", required),
    field<&server::SlideNow::n, json::read_unsigned<std::uint32_t>>("n", required),
    field<&server::SlideNow::title, text>("title", nullable),
};
constexpr std::array mode_fields{
    field<&server::Mode::mode, read_enum<SessionMode>>("mode", required),
    field<&server::Mode::reason, read_enum<ModeReason>>("reason", required),
};
// An array must give null where there is no nudge, since at_ms is found by its position behind it.
constexpr std::array points_fields{
    field<&server::Points::topic, text>("topic", required),
    field<&server::Points::items, json::read_list<read_discussion_point>>("items", required),
    field<&server::Points::nudge, text>("nudge", nullable),
    field<&server::Points::at_ms, ms>("at_ms", required),
};
constexpr std::array ack_fields{
    field<&server::Ack::at_ms, ms>("at_ms", required),
};
constexpr std::array ended_fields{
    field<&server::Ended::reason, read_enum<EndReason>>("reason", required),
};

// Taking the table by reference as a template argument yields one plain function per table, with
// the signature VariantCodec stores. The tables need static storage for this, which namespace
// scope gives them.
template <const auto& Fields>
Result<ServerMessage> read_variant(json::Value&& kept, std::string_view expected) {
    auto message = json::read_record(std::move(kept), expected, Fields);
    if (!message) {
        return fail(std::move(message.error()));
    }
    return ServerMessage(std::move(*message));
}

// Stage one does not put the type into kept, so ["kept_going"] arrives here as an empty array and
// passes, while ["kept_going",1] fails with length 1.
Result<ServerMessage> read_kept_going(json::Value&& kept, std::string_view) {
    if (const auto* elements = kept.get_if<json::Array>(); elements != nullptr && !elements->empty()) {
        return fail("invalid length " + std::to_string(elements->size()) +
                    ", expected 0 elements in sequence");
    }
    return ServerMessage(server::KeptGoing{});  // members of the object form are ignored, whatever they are
}

// The kept_going message has no fields to write; its reader is read_kept_going.
constexpr std::array<json::Field<server::KeptGoing>, 0> kept_going_fields{};

// Takes the record type from the table's element type, which is why even an empty table needs its
// full type. std::get throws if the message holds another alternative, so callers must choose this
// function by message.index().
template <const auto& Fields>
void write_variant(json::Writer& out, const ServerMessage& message) {
    using Record = typename std::remove_cvref_t<decltype(Fields)>::value_type::record_type;
    json::write_fields(out, std::get<Record>(message), Fields);
}

// How one variant is read and written; both go by the variant's field table.
struct VariantCodec {
    Result<ServerMessage> (*read)(json::Value&& kept, std::string_view expected);
    void (*write)(json::Writer& out, const ServerMessage& message);
};
template <const auto& Fields>
constexpr VariantCodec codec{read_variant<Fields>, write_variant<Fields>};

// In the order of server_message_types.
constexpr std::array variant_codecs{
    codec<state_fields>,          codec<tokens_fields>,
    codec<roster_fields>,         codec<card_fields>,
    codec<card_withdrawn_fields>, codec<notes_fields>,
    codec<wrap_fields>,           codec<catch_up_result_fields>,
    codec<catch_up_empty_fields>, codec<suggest_result_fields>,
    codec<suggest_empty_fields>,  codec<assist_empty_fields>,
    codec<class_over_fields>,     VariantCodec{read_kept_going, write_variant<kept_going_fields>},
    codec<answer_fields>,         codec<slides_fields>,
    codec<slide_now_fields>,      codec<mode_fields>,
    codec<points_fields>,         codec<ack_fields>,
    codec<ended_fields>,
};
// Compares counts, not order: the codecs share one type, so a swapped pair would still compile and
// must be avoided by hand.
static_assert(variant_codecs.size() == std::variant_size_v<ServerMessage>);

// Stage one: finds the type name as soon as it is read and keeps every other member (or element) as a parsed
// value for stage two, since the type may come last.
class Envelope final : public json::TopLevelVisitor {
  public:
    // Index into server_message_types and variant_codecs; empty until a type name has been
    // accepted.
    std::optional<std::size_t> type;
    // Null until the first key makes it an object or the first element makes it an array. The type
    // itself is left out: ["ack",5] ends as [5] with type 19.
    json::Value kept;  // json::Object or json::Array

    // Refuses a second type at its key, before its value is read. Other repeated keys go through
    // to stage two, which reports a repeated at_ms but lets an unknown key repeat.
    Result<void> on_key(std::string_view key) override {
        if (key == "type" && type) {
            return fail("duplicate field `type`");
        }
        reading_type_ = key == "type";
        members();  // an object whose only member is the type still has (no) fields to read
        return {};
    }
    // The type name is read at once: an object or array there is refused before its contents are read.
    Result<void> on_container_start(bool is_object) override {
        // A container standing as first element finds kept still null, because on_element creates
        // the array once a value is complete. Containers in later elements find that array and
        // pass.
        bool array_form_first_element = kept.is_null();  // the object form has set kept at its first key
        if (reading_type_ || array_form_first_element) {
            return fail(std::string("invalid type: ") + (is_object ? "map" : "sequence") +
                        ", expected variant identifier");
        }
        return {};
    }
    // Matching the type here, and not after the whole frame, ends reading at a wrong name:
    // {"type":"nope",]} reports the name and not the stray bracket.
    Result<void> on_member(std::string&& key, json::Value&& value) override {
        if (key == "type") {
            return take_type(value);
        }
        members().push_back(json::Member{std::move(key), std::move(value)});
        return {};
    }
    Result<void> on_element(json::Value&& value) override {
        if (!type) {
            // Creates the array even when nothing follows the type, so that stage two gets an
            // empty array and not null.
            elements();
            return take_type(value);
        }
        elements().push_back(std::move(value));
        return {};
    }
    // Refuses both {"at_ms":5} and []. Once this has passed, type is set, and
    // deserialize_server_message dereferences it on that ground.
    Result<void> on_end() override {
        if (!type) {
            return fail("missing field `type`");
        }
        return {};
    }
    Result<void> on_scalar(json::Value&& value) override {
        return fail(json::invalid_type(value, "internally tagged enum ServerMessage"));
    }

  private:
    // Set anew at each key, so containers in members after the type are accepted again. It stays
    // false in the array form.
    bool reading_type_ = false;  // the member being read is "type"

    Result<void> take_type(const json::Value& value) {
        auto index = match_server_message_type(value);
        if (!index) {
            return fail(std::move(index.error()));
        }
        type = *index;
        return {};
    }
    json::Object& members() {
        if (!kept.is<json::Object>()) {
            kept = json::Object{};
        }
        return *kept.get_if<json::Object>();
    }
    json::Array& elements() {
        if (!kept.is<json::Array>()) {
            kept = json::Array{};
        }
        return *kept.get_if<json::Array>();
    }
};

}  // namespace

// The view points to a constant with static lifetime, so it stays valid after the message is gone.
std::string_view type_name(const ServerMessage& message) {
    return server_message_types[message.index()];
}

// Names are compared exactly, so "Ack" does not match "ack". A value that is no string gets a type
// error; an unknown string gets one listing the known names in table order.
Result<std::size_t> match_server_message_type(const json::Value& type) {
    const auto* name = type.get_if<std::string>();
    if (name == nullptr) {
        return fail(json::invalid_type(type, "variant identifier"));
    }
    for (std::size_t i = 0; i < server_message_types.size(); ++i) {
        if (server_message_types[i] == *name) {
            return i;
        }
    }
    return fail(json::unknown_variant(*name, server_message_types));
}

Result<ReadMessage> deserialize_server_message(std::string_view frame) {
    Envelope envelope;
    // The outermost container counts as a level: an object holding 126 nested arrays still reads,
    // one holding 127 does not.
    auto consumed = json::read_top_level(frame, envelope, {.max_levels = 127});
    if (!consumed) {
        return fail(std::move(consumed.error()));
    }
    std::size_t index = *envelope.type;
    std::string expected = "struct variant ServerMessage::" + std::string(variant_names[index]);
    auto message = variant_codecs[index].read(std::move(envelope.kept), expected);
    if (!message) {
        return fail(std::move(message.error()));
    }
    return ReadMessage{std::move(*message), *consumed};
}

Result<std::string> serialize_server_message(const ServerMessage& message) {
    json::Writer out;
    out.begin_object().member("type", type_name(message));
    // Adds the fields to the object opened above, which keeps the type in front; for KeptGoing
    // nothing is added.
    variant_codecs[message.index()].write(out, message);
    out.end_object();
    // The codecs' write functions return nothing, so a text that could not be written comes out as
    // an error here.
    return std::move(out).finish();
}

}  // namespace tarvik::protocol

/*
 * Converts parsed JSON values into protocol records and writes records back out, driven by one
 * constant table per record. A table ties each JSON key to a struct member, a value reader and a
 * presence rule, and the same table is handed to json::read_record and json::write_record, so both
 * directions change together. The order of entries matters: it fixes the positions in a record's
 * array form and which missing field is reported first. Millisecond fields all go through
 * deserialize_ms. The roster has no table of its own, because its keys are speaker labels; it is
 * read member by member through read_roster_entry.
 */
#include "transport/protocol/records.hpp"

#include <cmath>

namespace tarvik::protocol {
namespace {

using json::field;
using json::Presence;
// These short names keep the tables readable. The reader constants are passed to field as template
// arguments, so they must stay constexpr.
constexpr auto required = Presence::required;
constexpr auto nullable = Presence::nullable;
constexpr auto optional = Presence::optional;
constexpr auto text = json::read_string;
constexpr auto flag = json::read_bool;
constexpr auto count = json::read_unsigned<std::uint32_t>;

// Shared by the three refusals in deserialize_ms, so a wrong type and a wrong value end in the
// same words.
constexpr std::string_view ms_expected = "a number of ms, not negative";

// is_final is required but stands after the optional speaker, so an array form has to fill that
// place: ["hi",0,10,null,true] is the shortest that reads. Inserting an entry in the middle would
// shift the meaning of later array positions.
constexpr std::array stt_token_fields{
    field<&SttToken::text, text>("text", required),
    field<&SttToken::start_ms, deserialize_ms>("start_ms", required),
    field<&SttToken::end_ms, deserialize_ms>("end_ms", required),
    field<&SttToken::speaker, text>("speaker", optional),
    field<&SttToken::is_final, flag>("is_final", required),
    field<&SttToken::segment_id, text>("segment_id", optional),
    field<&SttToken::role, read_enum<SpeakerRole>>("role", optional),
    field<&SttToken::name, text>("name", optional),
};

// A nullable name may be null, but its key must be there: {"role":"student"} is refused with
// "missing field `name`".
constexpr std::array roster_entry_fields{
    field<&RosterEntry::role, read_enum<SpeakerRole>>("role", required),
    field<&RosterEntry::name, text>("name", nullable),
};

constexpr std::array card_also_fields{
    field<&CardAlso::at_ms, deserialize_ms>("at_ms", required),
    field<&CardAlso::context, text>("context", required),
    field<&CardAlso::answer, text>("answer", required),
    field<&CardAlso::key, text>("key", optional),
};

constexpr std::array web_source_fields{
    field<&WebSource::url, text>("url", required),
    field<&WebSource::title, text>("title", required),
    field<&WebSource::icon, text>("icon", optional),
};

constexpr std::array fragment_fields{
    field<&Fragment::text, text>("text", required),
    field<&Fragment::anchor_ms, deserialize_ms>("anchor_ms", required),
};

// The optional key comes last, so an array may stop after anchor_ms.
constexpr std::array keyed_fragment_fields{
    field<&KeyedFragment::text, text>("text", required),
    field<&KeyedFragment::anchor_ms, deserialize_ms>("anchor_ms", required),
    field<&KeyedFragment::key, text>("key", optional),
};

constexpr std::array suggestion_fields{
    field<&Suggestion::text, text>("text", required),
    field<&Suggestion::anchor_ms, deserialize_ms>("anchor_ms", required),
    field<&Suggestion::key, text>("key", optional),
    field<&Suggestion::quote, text>("quote", optional),
};

constexpr std::array discussion_point_fields{
    field<&DiscussionPoint::id, text>("id", required),
    field<&DiscussionPoint::text, text>("text", required),
    field<&DiscussionPoint::say, text>("say", required),
    field<&DiscussionPoint::kind, read_enum<PointKind>>("kind", required),
    field<&DiscussionPoint::state, read_enum<PointState>>("state", required),
};

// The nullable url is the eighth entry, so an array needs at least eight values, with null where
// there is none; week and lecture may be left off the end. An object likewise has to name module,
// pages and url even when they are null.
constexpr std::array slide_deck_fields{
    field<&SlideDeck::id, text>("id", required),
    field<&SlideDeck::title, text>("title", required),
    field<&SlideDeck::module, text>("module", nullable),
    field<&SlideDeck::kind, read_enum<DeckKind>>("kind", required),
    field<&SlideDeck::pages, count>("pages", nullable),
    field<&SlideDeck::readable, flag>("readable", required),
    field<&SlideDeck::source, read_enum<DeckSource>>("source", required),
    field<&SlideDeck::url, text>("url", nullable),
    field<&SlideDeck::week, count>("week", optional),
    field<&SlideDeck::lecture, count>("lecture", optional),
};

}  // namespace

Result<std::uint64_t> deserialize_ms(json::Value&& value) {
    // Integers are returned untouched, up to the full 64-bit range. The 2^53 - 1 bound further
    // down applies to floating-point input alone.
    if (const auto* whole = value.get_if<std::uint64_t>()) {
        return *whole;
    }
    // An integer held as signed is refused without looking at its size; -1 arrives here.
    if (value.is<std::int64_t>()) {
        return fail(json::invalid_value(value, ms_expected));
    }
    if (const auto* number = value.get_if<json::Float>()) {
        // 0.49999999999999994 is the largest double below one half: adding 0.5 would round
        // 0.49999999999999994 itself up to 1.
        double rounded = std::trunc(number->value + std::copysign(0.49999999999999994, number->value));
        constexpr double max_exact = 9007199254740991.0;  // 2^53 - 1
        // The check must come before the cast, because converting a double outside the target's
        // range is undefined behaviour. A NaN would fail both comparisons and be refused too.
        if (rounded >= 0 && rounded <= max_exact) {       // -0 counts as 0
            return static_cast<std::uint64_t>(rounded);
        }
        return fail(json::invalid_value(value, ms_expected));
    }
    return fail(json::invalid_type(value, ms_expected));
}

// The quoted name goes into error texts, as in "invalid type: integer `7`, expected struct
// SttToken", so renaming it changes what callers see.
Result<SttToken> read_stt_token(json::Value&& value) {
    return json::read_record(std::move(value), "struct SttToken", stt_token_fields);
}

Result<RosterEntry> read_roster_entry(json::Value&& value) {
    return json::read_record(std::move(value), "struct RosterEntry", roster_entry_fields);
}

Result<CardAlso> read_card_also(json::Value&& value) {
    return json::read_record(std::move(value), "struct CardAlso", card_also_fields);
}

Result<WebSource> read_web_source(json::Value&& value) {
    return json::read_record(std::move(value), "struct WebSource", web_source_fields);
}

Result<Fragment> read_fragment(json::Value&& value) {
    return json::read_record(std::move(value), "struct Fragment", fragment_fields);
}

Result<KeyedFragment> read_keyed_fragment(json::Value&& value) {
    return json::read_record(std::move(value), "struct KeyedFragment", keyed_fragment_fields);
}

Result<Suggestion> read_suggestion(json::Value&& value) {
    return json::read_record(std::move(value), "struct Suggestion", suggestion_fields);
}

Result<DiscussionPoint> read_discussion_point(json::Value&& value) {
    return json::read_record(std::move(value), "struct DiscussionPoint", discussion_point_fields);
}

Result<SlideDeck> read_slide_deck(json::Value&& value) {
    return json::read_record(std::move(value), "struct SlideDeck", slide_deck_fields);
}

// Unlike the record readers, this accepts an object and no array form. The first entry that fails
// ends the read with that entry's error, and no partial roster is returned.
Result<SpeakerRoster> read_roster(json::Value&& value) {
    auto* members = value.get_if<json::Object>();
    if (members == nullptr) {
        return fail(json::invalid_type(value, "a map"));
    }
    SpeakerRoster roster;
    for (json::Member& member : *members) {
        auto entry = read_roster_entry(std::move(member.value));
        if (!entry) {
            return fail(std::move(entry.error()));
        }
        // insert_or_assign lets a later entry replace an earlier one under the same label, where
        // insert would keep the first. A replaced entry has still been read, so an invalid one
        // fails the roster even if a valid one follows.
        roster.insert_or_assign(std::move(member.key), std::move(*entry));
    }
    return roster;
}

// Uses the table that read_stt_token reads with, so a key renamed there changes on both sides at
// once.
void write_json(json::Writer& out, const SttToken& token) {
    json::write_record(out, token, stt_token_fields);
}

void write_json(json::Writer& out, const RosterEntry& entry) {
    json::write_record(out, entry, roster_entry_fields);
}

void write_json(json::Writer& out, const CardAlso& also) {
    json::write_record(out, also, card_also_fields);
}

void write_json(json::Writer& out, const WebSource& source) {
    json::write_record(out, source, web_source_fields);
}

void write_json(json::Writer& out, const Fragment& fragment) {
    json::write_record(out, fragment, fragment_fields);
}

void write_json(json::Writer& out, const KeyedFragment& fragment) {
    json::write_record(out, fragment, keyed_fragment_fields);
}

void write_json(json::Writer& out, const Suggestion& suggestion) {
    json::write_record(out, suggestion, suggestion_fields);
}

void write_json(json::Writer& out, const DiscussionPoint& point) {
    json::write_record(out, point, discussion_point_fields);
}

void write_json(json::Writer& out, const SlideDeck& deck) {
    json::write_record(out, deck, slide_deck_fields);
}

}  // namespace tarvik::protocol

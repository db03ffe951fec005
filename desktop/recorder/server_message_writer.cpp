#include "desktop/recorder/server_message_writer.hpp"

#include <type_traits>

#include "platform/json/writer.hpp"

namespace tarvik::recorder {

namespace {

using namespace protocol;
using json::Writer;

template <class E>
requires std::is_enum_v<E>
void write(Writer& w, E value) {
    w.value(to_string(value));
}
void write(Writer& w, const std::string& text) {
    w.value(text);
}
void write(Writer& w, bool flag) {
    w.value(flag);
}
void write(Writer& w, std::uint64_t number) {
    w.value(number);
}
void write(Writer& w, std::uint32_t number) {
    w.value(number);
}
void write(Writer& w, std::uint8_t number) {
    w.value(static_cast<std::uint32_t>(number));
}

void write(Writer& w, const SttToken& t);
void write(Writer& w, const RosterEntry& e);
void write(Writer& w, const CardAlso& a);
void write(Writer& w, const WebSource& s);
void write(Writer& w, const Fragment& f);
void write(Writer& w, const KeyedFragment& f);
void write(Writer& w, const Suggestion& s);
void write(Writer& w, const DiscussionPoint& p);
void write(Writer& w, const SlideDeck& d);

template <class T>
void write(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const auto& item : items) {
        write(w, item);
    }
    w.end_array();
}

template <class T>
void field(Writer& w, std::string_view key, const T& value) {
    w.key(key);
    write(w, value);
}
// Left out when absent.
template <class T>
void optional_field(Writer& w, std::string_view key, const std::optional<T>& value) {
    if (value) {
        field(w, key, *value);
    }
}
// Written as null when absent.
template <class T>
void nullable_field(Writer& w, std::string_view key, const std::optional<T>& value) {
    if (value) {
        field(w, key, *value);
    } else {
        w.key(key).null();
    }
}

void write(Writer& w, const SttToken& t) {
    w.begin_object();
    field(w, "text", t.text);
    field(w, "start_ms", t.start_ms);
    field(w, "end_ms", t.end_ms);
    optional_field(w, "speaker", t.speaker);
    field(w, "is_final", t.is_final);
    optional_field(w, "segment_id", t.segment_id);
    optional_field(w, "role", t.role);
    optional_field(w, "name", t.name);
    w.end_object();
}

void write(Writer& w, const RosterEntry& e) {
    w.begin_object();
    field(w, "role", e.role);
    nullable_field(w, "name", e.name);
    w.end_object();
}

void write(Writer& w, const CardAlso& a) {
    w.begin_object();
    field(w, "at_ms", a.at_ms);
    field(w, "context", a.context);
    field(w, "answer", a.answer);
    optional_field(w, "key", a.key);
    w.end_object();
}

void write(Writer& w, const WebSource& s) {
    w.begin_object();
    field(w, "url", s.url);
    field(w, "title", s.title);
    optional_field(w, "icon", s.icon);
    w.end_object();
}

void write(Writer& w, const Fragment& f) {
    w.begin_object();
    field(w, "text", f.text);
    field(w, "anchor_ms", f.anchor_ms);
    w.end_object();
}

void write(Writer& w, const KeyedFragment& f) {
    w.begin_object();
    field(w, "text", f.text);
    field(w, "anchor_ms", f.anchor_ms);
    optional_field(w, "key", f.key);
    w.end_object();
}

void write(Writer& w, const Suggestion& s) {
    w.begin_object();
    field(w, "text", s.text);
    field(w, "anchor_ms", s.anchor_ms);
    optional_field(w, "key", s.key);
    optional_field(w, "quote", s.quote);
    w.end_object();
}

void write(Writer& w, const DiscussionPoint& p) {
    w.begin_object();
    field(w, "id", p.id);
    field(w, "text", p.text);
    field(w, "say", p.say);
    field(w, "kind", p.kind);
    field(w, "state", p.state);
    w.end_object();
}

void write(Writer& w, const SlideDeck& d) {
    w.begin_object();
    field(w, "id", d.id);
    field(w, "title", d.title);
    nullable_field(w, "module", d.module);
    field(w, "kind", d.kind);
    nullable_field(w, "pages", d.pages);
    field(w, "readable", d.readable);
    field(w, "source", d.source);
    nullable_field(w, "url", d.url);
    optional_field(w, "week", d.week);
    optional_field(w, "lecture", d.lecture);
    w.end_object();
}

void fields(Writer& w, const server::State& m) {
    field(w, "role", m.role);
    field(w, "session_id", m.session_id);
    field(w, "timeline_offset_ms", m.timeline_offset_ms);
}
void fields(Writer& w, const server::Tokens& m) {
    field(w, "tokens", m.tokens);
}
void fields(Writer& w, const server::Roster& m) {
    w.key("roster").begin_object();
    for (const auto& [label, entry] : m.roster) {  // a std::map: labels in byte order
        field(w, label, entry);
    }
    w.end_object();
}
void fields(Writer& w, const server::Card& m) {
    field(w, "trigger", m.trigger);
    field(w, "at_ms", m.at_ms);
    field(w, "concept", m.concept_text);
    field(w, "context", m.context);
    field(w, "fragments", m.fragments);
    optional_field(w, "answer", m.answer);
    optional_field(w, "key", m.key);
    optional_field(w, "steps", m.steps);
    optional_field(w, "name", m.name);
    optional_field(w, "also", m.also);
    optional_field(w, "lookup", m.lookup);
    optional_field(w, "source", m.source);
}
void fields(Writer& w, const server::CardWithdrawn& m) {
    field(w, "at_ms", m.at_ms);
}
void fields(Writer& w, const server::Notes& m) {
    field(w, "outline", m.outline);
}
void fields(Writer& w, const server::Wrap& m) {
    field(w, "about", m.about);
    field(w, "owe", m.owe);
    field(w, "gaps", m.gaps);
}
void fields(Writer& w, const server::CatchUpResult& m) {
    field(w, "window_min", m.window_min);
    field(w, "from_ms", m.from_ms);
    field(w, "to_ms", m.to_ms);
    nullable_field(w, "now", m.now);
    field(w, "bullets", m.bullets);
    field(w, "alerts", m.alerts);
}
void fields(Writer& w, const server::CatchUpEmpty& m) {
    field(w, "window_min", m.window_min);
    field(w, "reason", m.reason);
}
void fields(Writer& w, const server::SuggestResult& m) {
    field(w, "from_ms", m.from_ms);
    field(w, "to_ms", m.to_ms);
    field(w, "questions", m.questions);
}
void fields(Writer& w, const server::SuggestEmpty& m) {
    field(w, "reason", m.reason);
}
void fields(Writer& w, const server::AssistEmpty& m) {
    field(w, "reason", m.reason);
}
void fields(Writer& w, const server::ClassOver& m) {
    field(w, "stops_at", m.stops_at);
}
void fields(Writer&, const server::KeptGoing&) {}
void fields(Writer& w, const server::Answer& m) {
    field(w, "at_ms", m.at_ms);
    field(w, "state", m.state);
    optional_field(w, "words", m.words);
}
void fields(Writer& w, const server::Slides& m) {
    field(w, "decks", m.decks);
    nullable_field(w, "picked_by", m.picked_by);
    optional_field(w, "switched_from", m.switched_from);
}
void fields(Writer& w, const server::SlideNow& m) {
    field(w, "deck_id", m.deck_id);
    field(w, "n", m.n);
    nullable_field(w, "title", m.title);
}
void fields(Writer& w, const server::Mode& m) {
    field(w, "mode", m.mode);
    field(w, "reason", m.reason);
}
void fields(Writer& w, const server::Points& m) {
    field(w, "topic", m.topic);
    field(w, "items", m.items);
    nullable_field(w, "nudge", m.nudge);
    field(w, "at_ms", m.at_ms);
}
void fields(Writer& w, const server::Ack& m) {
    field(w, "at_ms", m.at_ms);
}
void fields(Writer& w, const server::Ended& m) {
    field(w, "reason", m.reason);
}

}  // namespace

Result<std::string> serialize_server_message(const protocol::ServerMessage& message) {
    Writer w;
    w.begin_object().member("type", protocol::type_name(message));
    std::visit([&w](const auto& m) { fields(w, m); }, message);
    w.end_object();
    return std::move(w).finish();
}

}  // namespace tarvik::recorder

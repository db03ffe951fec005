/*
 * Pins the exact JSON text of client messages and the rules for framing them. One table drives
 * both serialization and framing, with at least one row for each alternative of the variant. The
 * later tests cover what depends on role and timeline offset, the refusal of invalid UTF-8, and
 * the three request predicates. A new alternative does not make these tests fail by itself, so it
 * needs a table row and an entry in the predicate list.
 */
#include "transport/protocol/client_message.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarvik::protocol {
namespace {

// Too large for a double to hold exactly, so the row that uses it also shows that times are
// written as integers with all their digits.
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

TEST(ClientMessage, WireTexts) {
    struct Case {
        ClientMessage message;
        // The whole expected text, so field order, spacing and left-out optional fields are
        // checked along with the values.
        const char* text;
    };
    // Several types have more than one row for their edge cases: Resume with both, neither or just
    // one of its buffer bounds, PickSlides with an empty list, and CatchUp at the top of its 8-bit
    // range.
    const Case cases[] = {
        {client::Hello{"lec-1", "tok"}, R"({"type":"hello","lecture_id":"lec-1","token":"tok"})"},
        {client::Vad{true, 5000}, R"({"type":"vad","speaking":true,"at_ms":5000})"},
        {client::Vad{false, 0}, R"({"type":"vad","speaking":false,"at_ms":0})"},
        {client::PinProfessor{"seg"}, R"({"type":"pin_professor","segment_id":"seg"})"},
        {client::CardFeedback{max_u64, false},
         R"({"type":"card_feedback","at_ms":18446744073709551615,"useful":false})"},
        {client::CardDismissed{12000, CardTrigger::question},
         R"({"type":"card_dismissed","at_ms":12000,"trigger":"question"})"},
        {client::Assist{}, R"({"type":"assist"})"},
        {client::CatchUp{5}, R"({"type":"catch_up","window_min":5})"},
        {client::CatchUp{255}, R"({"type":"catch_up","window_min":255})"},
        {client::Suggest{}, R"({"type":"suggest"})"},
        {client::KeepGoing{}, R"({"type":"keep_going"})"},
        {client::Resume{"s-17", 5000, 3000, 9000},
         R"({"type":"resume","session_id":"s-17","last_ack_ms":5000,"buffer_from_ms":3000,"buffer_to_ms":9000})"},
        {client::Resume{"s-17", 5000, std::nullopt, std::nullopt},
         R"({"type":"resume","session_id":"s-17","last_ack_ms":5000})"},
        {client::Resume{"s-17", 5000, std::nullopt, 9000},
         R"({"type":"resume","session_id":"s-17","last_ack_ms":5000,"buffer_to_ms":9000})"},
        {client::Stop{}, R"({"type":"stop"})"},
        {client::SelfSpeech{1000, 2500}, R"({"type":"self_speech","from_ms":1000,"to_ms":2500})"},
        {client::PickSlides{{"d1", "d2"}}, R"({"type":"pick_slides","deck_ids":["d1","d2"]})"},
        {client::PickSlides{}, R"({"type":"pick_slides","deck_ids":[]})"},
        {client::SetMode{SessionMode::discussion}, R"({"type":"set_mode","mode":"discussion"})"},
        // Texts: quotation mark and reverse solidus escaped, line feed and tab short, U+0001 in hex; e acute
        // and solidus as they are.
        {client::PinProfessor{"a\"b\\c\nd\te\x01\xc3\xa9/"},
         "{\"type\":\"pin_professor\",\"segment_id\":\"a\\\"b\\\\c\\nd\\te\\u0001\xc3\xa9/\"}"},
    };
    for (const auto& c : cases) {
        // Direct serialization leaves self_speech at 1000 and 2500; only the framing check below,
        // with offset 40000, expects 41000 and 42500.
        EXPECT_EQ(serialize_client_message(c.message), c.text);
        // Every message other than self_speech is framed as it is, whatever the role.
        EXPECT_EQ(client_message_frame(c.message, ClientRole::source, 40000),
                  std::holds_alternative<client::SelfSpeech>(c.message)
                      ? R"({"type":"self_speech","from_ms":41000,"to_ms":42500})"
                      : c.text);
    }
}

TEST(ClientMessage, SelfSpeechFrames) {
    const ClientMessage span = client::SelfSpeech{1000, 2500};
    // Without an offset the frame carries the local times unchanged, as before the first accepted
    // state message.
    EXPECT_EQ(client_message_frame(span, ClientRole::source, std::nullopt),
              R"({"type":"self_speech","from_ms":1000,"to_ms":2500})");
    // The same span yields no frame for a listener, even though an offset is known.
    EXPECT_EQ(client_message_frame(span, ClientRole::listener, 40000), std::nullopt);
    // A listener's other messages still go out, and at_ms stays 1 instead of becoming 40001,
    // because only self_speech is shifted.
    EXPECT_EQ(client_message_frame(client::CardFeedback{1, true}, ClientRole::listener, 40000),
              R"({"type":"card_feedback","at_ms":1,"useful":true})");
    // The service's offset cannot wrap a time round to a small number.
    EXPECT_EQ(client_message_frame(client::SelfSpeech{10, 20}, ClientRole::source, max_u64 - 15),
              R"({"type":"self_speech","from_ms":18446744073709551610,"to_ms":18446744073709551615})");
    // With the offset at its largest value no room is left, so a local time above 0 saturates. A
    // plain sum would wrap to max_u64 - 1.
    EXPECT_EQ(to_session_time(max_u64, max_u64), max_u64);
    EXPECT_EQ(to_session_time(7, std::nullopt), 7u);
}

TEST(ClientMessage, TextThatIsNotUtf8GivesNoFrame) {
    // The byte 0xff occurs in no valid UTF-8 text. It stands last in the literal because a hex
    // escape would take in any hex digits after it.
    const ClientMessage bad = client::Hello{"lec\xff", "tok"};
    EXPECT_FALSE(serialize_client_message(bad));
    // The role is source and the message is not self_speech, so the missing frame can only come
    // from the failed serialization.
    EXPECT_EQ(client_message_frame(bad, ClientRole::source, std::nullopt), std::nullopt);
}

TEST(ClientMessage, AnswerPredicates) {
    // Default values are enough, since the predicates look at the alternative and not at its
    // fields.
    const ClientMessage all[] = {client::Hello{},        client::Vad{},           client::PinProfessor{},
                                 client::CardFeedback{}, client::CardDismissed{}, client::Assist{},
                                 client::CatchUp{},      client::Suggest{},       client::KeepGoing{},
                                 client::Resume{},       client::Stop{},          client::SelfSpeech{},
                                 client::PickSlides{},   client::SetMode{}};
    for (const auto& message : all) {
        // Each predicate is tried on all 14 alternatives, so a wrong match fails as surely as a
        // missed one: of the 42 checks, three expect true.
        EXPECT_EQ(is_assist_request(message), std::holds_alternative<client::Assist>(message));
        EXPECT_EQ(is_suggest_request(message), std::holds_alternative<client::Suggest>(message));
        EXPECT_EQ(is_catch_up_request(message), std::holds_alternative<client::CatchUp>(message));
    }
}

}  // namespace
}  // namespace tarvik::protocol

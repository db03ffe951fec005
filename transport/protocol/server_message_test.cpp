/*
 * Checks how deserialize_server_message reads frames: both wire forms, exact error texts, absent
 * and null fields, and where reading stops. Most cases go through the read helper, which drops the
 * consumed count, and compare whole messages or whole error strings. The error texts are part of
 * what is checked, so a change of wording, of a type name or of the order of variants shows up
 * here.
 */
#include "transport/protocol/server_message.hpp"

#include <gtest/gtest.h>

namespace tarvik::protocol {
namespace {

// Spelled out by hand and not built from server_message_types, so that a renamed or moved type
// makes the tests fail.
constexpr auto unknown_type_list =
    "expected one of `state`, `tokens`, `roster`, `card`, `card_withdrawn`, `notes`, `wrap`, "
    "`catch_up_result`, "
    "`catch_up_empty`, `suggest_result`, `suggest_empty`, `assist_empty`, `class_over`, `kept_going`, "
    "`answer`, "
    "`slides`, `slide_now`, `mode`, `points`, `ack`, `ended`";

// Keeps the message or the error text and leaves out consumed, which ReportsWhereTheMessageEnded
// checks on its own.
Result<ServerMessage> read(std::string_view frame) {
    auto read = deserialize_server_message(frame);
    if (!read) {
        return fail(read.error());
    }
    return std::move(read->message);
}

// A depth of 2 gives [[]]; the innermost array is empty.
std::string nested_arrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Each frame must give the same Ack, whatever surrounds it. "Type" counts as an unknown key
// because names are case-sensitive, the unknown "x" may repeat, and 5.0 is accepted as ms. The
// last frame reaches exactly 127 levels, the object and 126 arrays, with the type behind them.
TEST(ServerMessage, TypeStandsAnywhereAndUnknownKeysAreSkipped) {
    for (const std::string& frame : std::vector<std::string>{
             R"({"type":"ack","at_ms":5})", R"({"at_ms":5,"type":"ack"})",
             R"({"x":{"y":[1,{"z":null}]},"at_ms":5,"Type":"no","type":"ack","x":2})", R"(["ack",5])",
             " \n[\"ack\",5.0]", R"({"at_ms":5,"deep":)" + nested_arrays(126) + R"(,"type":"ack"})"}) {
        auto message = read(frame);
        ASSERT_TRUE(message) << frame << ": " << message.error();
        EXPECT_EQ(*message, ServerMessage(server::Ack{5})) << frame;
    }
}

TEST(ServerMessage, ErrorTexts) {
    struct Case {
        std::string frame;
        std::string error;
    };
    // Columns count from 1 and name the last byte read: in {"type":42} the 2 is byte 10. In the
    // recursion case 18 bytes precede the arrays, so the 127th bracket, which opens level 128, is
    // at column 145. Lengths in stage two count the elements after the type, so ["ack"] has length
    // 0 and ["ack",5,6] length 2.
    const Case cases[] = {
        // Stage one: the envelope, with a position.
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  ", "EOF while parsing a value at line 1 column 2"},
        {R"({"at_ms":5})", "missing field `type` at line 1 column 11"},
        {R"({"Type":"ack","at_ms":5})", "missing field `type` at line 1 column 24"},
        {"[]", "missing field `type` at line 1 column 2"},
        {R"({"type":"ack","type":"ack","at_ms":5})", "duplicate field `type` at line 1 column 20"},
        {R"({"type":"Ack","at_ms":5})",
         std::string("unknown variant `Ack`, ") + unknown_type_list + " at line 1 column 13"},
        // Nothing after an unknown type is looked at, not even malformed JSON.
        {R"({"type":"nope",]})",
         std::string("unknown variant `nope`, ") + unknown_type_list + " at line 1 column 14"},
        // A type that is no string is refused where reading stopped: at its last byte, as for a string.
        {R"({"type":null})", "invalid type: null, expected variant identifier at line 1 column 12"},
        {R"({"type":true,"at_ms":1})",
         "invalid type: boolean `true`, expected variant identifier at line 1 column 12"},
        {R"({"type":false})",
         "invalid type: boolean `false`, expected variant identifier at line 1 column 13"},
        {R"({"type":42})", "invalid type: integer `42`, expected variant identifier at line 1 column 10"},
        {R"({"type":-7 })", "invalid type: integer `-7`, expected variant identifier at line 1 column 10"},
        {R"({"type":2.5e1})",
         "invalid type: floating point `2.5e1`, expected variant identifier at line 1 column 13"},
        {R"([null,1])", "invalid type: null, expected variant identifier at line 1 column 5"},
        {R"([12])", "invalid type: integer `12`, expected variant identifier at line 1 column 3"},
        // An object or array as the type is refused at its bracket, before anything in it is read.
        {R"({"type":[}})", "invalid type: sequence, expected variant identifier at line 1 column 9"},
        {R"([{"a":]])", "invalid type: map, expected variant identifier at line 1 column 2"},
        {R"("ack")",
         "invalid type: string \"ack\", expected internally tagged enum ServerMessage at line 1 column 5"},
        {"5", "invalid type: integer `5`, expected internally tagged enum ServerMessage at line 1 column 1"},
        {R"({"at_ms":5,"deep":)" + nested_arrays(127) + R"(,"type":"ack"})",
         "recursion limit exceeded at line 1 column 145"},
        {"{\"type\":\"ack\",\n\"at_ms\":}", "unexpected character `}` at line 2 column 9"},
        // Stage two: the fields, without a position.
        {R"({"type":"ack"})", "missing field `at_ms`"},
        {R"({"type":"ack","at_ms":5,"at_ms":6})", "duplicate field `at_ms`"},
        {R"(["ack"])", "invalid length 0, expected struct variant ServerMessage::Ack with 1 element"},
        {R"(["ack",5,6])", "invalid length 2, expected 1 element in sequence"},
        {R"(["kept_going",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["state","source"])",
         "invalid length 1, expected struct variant ServerMessage::State with 3 elements"},
        {R"({"type":"state","timeline_offset_ms":0})", "missing field `role`"},
        {R"({"type":"slides","decks":[]})", "missing field `picked_by`"},
        {R"({"type":"slide_now","deck_id":"d","n":1})", "missing field `title`"},
        {R"({"type":"slide_now","deck_id":"d","n":2.0,"title":null})",
         "invalid type: floating point `2.0`, expected u32"},
        {R"({"type":"points","topic":"t","items":[],"at_ms":1})", "missing field `nudge`"},
        {R"({"type":"catch_up_result","window_min":5,"from_ms":0,"to_ms":1,"bullets":[],"alerts":[]})",
         "missing field `now`"},
        {R"({"type":"catch_up_empty","window_min":300,"reason":"no_answer"})",
         "invalid value: integer `300`, expected u8"},
        {R"({"type":"class_over","stops_at":"1500"})",
         "invalid type: string \"1500\", expected a number of ms, not negative"},
        {R"({"type":"tokens","tokens":{}})", "invalid type: map, expected a sequence"},
        {R"({"type":"roster","roster":[]})", "invalid type: sequence, expected a map"},
        {R"({"type":"state","role":"host","session_id":"s","timeline_offset_ms":0})",
         "unknown variant `host`, expected `source` or `listener`"},
    };
    for (const auto& c : cases) {
        auto message = read(c.frame);
        // Has to stop the test on failure, since the next line reads the error of a result that
        // must have one.
        ASSERT_FALSE(message) << c.frame;
        EXPECT_EQ(message.error(), c.error) << c.frame;
    }
}

TEST(ServerMessage, OptionalAndNullableFields) {
    // Has no braces, so that each frame below can close the object at once or add members first.
    constexpr auto card_base =
        R"("type":"card","trigger":"name","at_ms":1,"concept":"c","context":"x","fragments":[])";
    auto card = read(std::string("{") + card_base + "}");
    ASSERT_TRUE(card) << card.error();
    const auto& plain = std::get<server::Card>(*card);
    EXPECT_FALSE(plain.answer || plain.key || plain.steps || plain.name || plain.also || plain.lookup ||
                 plain.source);
    // A null optional field must equal an absent one, so the whole results are compared.
    EXPECT_EQ(read(std::string("{") + card_base + R"(,"answer":null})"), card);
    // The array form may end after the last required field, here fragments.
    EXPECT_EQ(read(R"(["card","name",1,"c","x",[]])"), card);
    // Gives all twelve fields by position. The nested fragment and also entries are arrays as
    // well, while source is an object, so the two forms can be mixed within one message.
    auto full = read(R"(["card","assist",1,"c","x",[["f",2,"k"]],"a","k",true,"n",[[3,"c","a"]],"thinking",
                          {"url":"https://e.org","title":"t"}])");
    ASSERT_TRUE(full) << full.error();
    const auto& rich = std::get<server::Card>(*full);
    EXPECT_EQ(rich.fragments, (std::vector<KeyedFragment>{{"f", 2, "k"}}));
    EXPECT_EQ(rich.lookup, LookupState::thinking);
    EXPECT_EQ(rich.source->url, "https://e.org");

    // Two ways to the same nullopt: picked_by is nullable and must be given as null, switched_from
    // is optional and may be missing.
    auto slides = read(R"({"type":"slides","decks":[],"picked_by":null})");
    ASSERT_TRUE(slides) << slides.error();
    EXPECT_FALSE(std::get<server::Slides>(*slides).picked_by ||
                 std::get<server::Slides>(*slides).switched_from);

    EXPECT_EQ(read(R"({"type":"kept_going","x":[1]})"), ServerMessage(server::KeptGoing{}));
    EXPECT_EQ(read(R"(["kept_going"])"), ServerMessage(server::KeptGoing{}));
    // The half millisecond goes up to 1501, and the key is stops_at although the member is
    // stops_at_ms.
    EXPECT_EQ(read(R"({"type":"class_over","stops_at":1500.5})"), ServerMessage(server::ClassOver{1501}));
    // Reads here; the content checks refuse it later.
    EXPECT_EQ(read(R"({"type":"slide_now","deck_id":"d","n":0,"title":null})"),
              ServerMessage(server::SlideNow{"d", 0, std::nullopt}));
    // The wire name for ModeReason::by_class is "class", which is a keyword in C++.
    EXPECT_EQ(read(R"({"type":"mode","mode":"discussion","reason":"class"})"),
              ServerMessage(server::Mode{SessionMode::discussion, ModeReason::by_class}));
}

TEST(ServerMessage, ReportsWhereTheMessageEnded) {
    auto read = deserialize_server_message("[\"ack\",1]  \n x");
    ASSERT_TRUE(read) << read.error();
    // The message takes 9 bytes, and the two spaces, the line break and the space after it make
    // 13. The x is neither read nor refused.
    EXPECT_EQ(read->consumed, 13u);
    EXPECT_EQ(type_name(read->message), "ack");
}

}  // namespace
}  // namespace tarvik::protocol

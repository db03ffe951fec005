/*
 * Checks the record readers from JSON text to finished record or exact error text. Inputs pass
 * through parsed, which turns text into a json::Value, and then into the reader under test. Most
 * refusals are compared as whole strings, so rewording a message or reordering a field table shows
 * up here. The cases cover millisecond rounding, object and array forms, missing and repeated
 * fields, roster merging and enumeration strings.
 */
#include "transport/protocol/records.hpp"

#include <gtest/gtest.h>

#include "platform/base/json/reader.hpp"

namespace tarvik::protocol {
namespace {

// Malformed text is recorded as a test failure and yields a default Value, so the calling test
// carries on instead of dereferencing a failed result. The error text is streamed only when the
// expectation fails, so error() is not called on a good result.
json::Value parsed(std::string_view text) {
    auto value = json::read(text);
    EXPECT_TRUE(value) << text << ": " << value.error();
    return value ? std::move(*value) : json::Value();
}

TEST(DeserializeMs, WholeNumbersFractionsAndRefusals) {
    struct Case {
        const char* text;
        // Holding a Result rather than a number lets one comparison cover both accepted values and
        // refusals.
        Result<std::uint64_t> expected;
    };
    // The spelling of a number decides its path: 9007199254740992 is an integer and accepted,
    // while 9007199254740992.0 is floating point and one past the bound. 18446744073709551616 no
    // longer fits 64 bits, so it is treated as floating point and refused.
    const Case cases[] = {
        {"0", 0},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"9007199254740992", 9007199254740992},  // an integer has no 2^53 bound
        {"1500.5", 1501},
        {"2.5", 3},
        {"2.4999", 2},
        {"0.49999999999999994", 0},
        {"1e3", 1000},
        {"-0", 0},
        {"-0.0", 0},
        {"-0.4", 0},
        {"9007199254740991.0", 9007199254740991},
        {"-0.5", fail("invalid value: floating point `-0.5`, expected a number of ms, not negative")},
        {"9007199254740992.0",
         fail("invalid value: floating point `9007199254740992.0`, expected a number of ms, not negative")},
        {"1e16", fail("invalid value: floating point `1e16`, expected a number of ms, not negative")},
        {"18446744073709551616",
         fail("invalid value: floating point `18446744073709551616`, expected a number of ms, not negative")},
        {"-1", fail("invalid value: integer `-1`, expected a number of ms, not negative")},
        {"\"1500\"", fail("invalid type: string \"1500\", expected a number of ms, not negative")},
        {"true", fail("invalid type: boolean `true`, expected a number of ms, not negative")},
        {"null", fail("invalid type: null, expected a number of ms, not negative")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deserialize_ms(parsed(c.text)), c.expected) << c.text;
    }
}

TEST(Records, TokenObjectAndArrayForms) {
    // The unknown key x appears twice without harm, whereas a repeated known key is refused. The
    // null speaker reads as no value, and 1500.5 rounds up to 1501.
    auto token = read_stt_token(parsed(R"({"text":"hi","start_ms":1500.5,"end_ms":1600,"is_final":true,
                                           "speaker":null,"x":1,"x":2})"));
    ASSERT_TRUE(token) << token.error();
    SttToken expected;
    expected.text = "hi";
    expected.start_ms = 1501;
    expected.end_ms = 1600;
    expected.is_final = true;
    EXPECT_EQ(*token, expected);

    // Values are matched by position, so null fills the speaker's place and true is is_final. The
    // three fields after it are optional and may be left off.
    auto from_array = read_stt_token(parsed(R"(["hi",0,10,null,true])"));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_TRUE(from_array->is_final);
    EXPECT_FALSE(from_array->speaker);
}

TEST(Records, RefusalTexts) {
    using Reader = Result<void> (*)(std::string_view);
    // Each lambda drops the record and keeps success or the error, so readers of different types
    // fit one table. They capture nothing, which is what allows the conversion to the Reader
    // function pointer.
    auto token = [](std::string_view text) -> Result<void> {
        auto read = read_stt_token(parsed(text));
        return read ? Result<void>{} : fail(read.error());
    };
    auto deck = [](std::string_view text) -> Result<void> {
        auto read = read_slide_deck(parsed(text));
        return read ? Result<void>{} : fail(read.error());
    };
    auto also = [](std::string_view text) -> Result<void> {
        auto read = read_card_also(parsed(text));
        return read ? Result<void>{} : fail(read.error());
    };
    // Leaves out module, pages and url, the three nullable fields, so that each case can add them
    // or omit one.
    constexpr auto deck_base = R"("id":"d","title":"t","kind":"pdf","readable":true,"source":"own")";
    // The extra text has to begin with its own comma, since it is placed directly after the base
    // members and before the closing brace.
    auto deck_with = [&](const std::string& extra) { return std::string("{") + deck_base + extra + "}"; };
    struct Case {
        Reader read;
        std::string text;
        const char* error;  // nullptr: reads
    };
    // When an array is too short, the number in the message is the zero-based place of the first
    // field that cannot be left out, not the array's length. ["hi",0,10] has three values but
    // reports 4, because place 3 is the optional speaker and place 4 is is_final. An array that is
    // too long reports its real length, 9. In the second case is_final is missing as well, but
    // start_ms comes first in the table and is the one named.
    const Case cases[] = {
        {token, R"({"text":"hi","start_ms":1,"end_ms":2})", "missing field `is_final`"},
        {token, R"({"text":"hi","end_ms":2})", "missing field `start_ms`"},
        {token, R"({"text":"hi","text":"ho","start_ms":1,"end_ms":2,"is_final":true})",
         "duplicate field `text`"},
        {token, R"(["hi",0,10])", "invalid length 4, expected struct SttToken with 8 elements"},
        {token, R"(["hi",0,10,null,true,null,null,null,null])",
         "invalid length 9, expected 8 elements in sequence"},
        {token, R"({"text":"hi","start_ms":1,"end_ms":2,"is_final":true,"role":"Professor"})",
         "unknown variant `Professor`, expected one of `professor`, `student`, `video`, `unknown`"},
        {token, R"({"text":"hi","start_ms":1,"end_ms":2,"is_final":true,"role":{"professor":{}}})", nullptr},
        {token, R"({"text":"hi","start_ms":1,"end_ms":2,"is_final":true,"role":null})", nullptr},
        {token, "7", "invalid type: integer `7`, expected struct SttToken"},
        {deck, deck_with(R"(,"pages":null,"url":null)"), "missing field `module`"},
        {deck, deck_with(R"(,"module":null,"url":null)"), "missing field `pages`"},
        {deck, deck_with(R"(,"module":null,"pages":null)"), "missing field `url`"},
        {deck, deck_with(R"(,"module":null,"pages":0,"url":null)"), nullptr},
        {deck, deck_with(R"(,"module":null,"pages":12.0,"url":null)"),
         "invalid type: floating point `12.0`, expected u32"},
        {deck, deck_with(R"(,"module":null,"pages":4294967296,"url":null)"),
         "invalid value: integer `4294967296`, expected u32"},
        {deck, deck_with(R"(,"module":null,"pages":-1,"url":null)"),
         "invalid value: integer `-1`, expected u32"},
        {deck, R"(["d","t",null,"pdf",null,true,"own",null])", nullptr},
        {deck, R"(["d","t",null,"pdf",null,true,"own"])",
         "invalid length 7, expected struct SlideDeck with 10 elements"},
        {also, R"([1000,"context","answer"])", nullptr},
        {also, R"([1000,"context"])", "invalid length 2, expected struct CardAlso with 4 elements"},
    };
    for (const auto& c : cases) {
        auto outcome = c.read(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(outcome) << c.text << ": " << outcome.error();
        } else {
            // ASSERT ends the test here if the input was read after all, so error() is not called
            // on a success; the remaining cases are then not run.
            ASSERT_FALSE(outcome) << c.text;
            EXPECT_EQ(outcome.error(), c.error) << c.text;
        }
    }
}

TEST(Records, RosterKeepsLastEntryPerLabelInByteOrder) {
    // Label b comes first and twice, and one entry uses the array form. The result holds two
    // entries, begins with a, and keeps the video entry for b.
    auto roster = read_roster(parsed(R"({"b":{"role":"student","name":null},"a":["professor","Ada"],
                                         "b":{"role":"video","name":"clip"}})"));
    ASSERT_TRUE(roster) << roster.error();
    ASSERT_EQ(roster->size(), 2u);
    EXPECT_EQ(roster->begin()->first, "a");
    EXPECT_EQ(roster->begin()->second, (RosterEntry{SpeakerRole::professor, "Ada"}));
    EXPECT_EQ(roster->at("b"), (RosterEntry{SpeakerRole::video, "clip"}));
    // A null name is accepted above, but leaving the key out is not.
    EXPECT_EQ(read_roster(parsed(R"({"s":{"role":"student"}})")).error(), "missing field `name`");
    // Even an empty array is refused, although single records may be written as arrays.
    EXPECT_EQ(read_roster(parsed("[]")).error(), "invalid type: sequence, expected a map");
}

TEST(Records, EnumerationTexts) {
    // The enumerator and its string differ here, since class is a C++ keyword and cannot name an
    // enumerator.
    EXPECT_EQ(to_string(ModeReason::by_class), "class");
    EXPECT_EQ(to_string(LookupState::not_found), "not_found");
    // With two variants the message joins them with "or"; the four speaker roles are listed after
    // "one of".
    EXPECT_EQ(read_enum<ClientRole>(parsed(R"("host")")).error(),
              "unknown variant `host`, expected `source` or `listener`");
}

}  // namespace
}  // namespace tarvik::protocol

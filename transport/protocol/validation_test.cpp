/*
 * Feeds JSON frames to parse_server_message and compares the exact error text. The helpers paste
 * raw JSON pieces into otherwise valid frames, so a case spells out only the part it is about.
 * Many frames in the main table break two or more rules at once, and the expected error then fixes
 * which check must run first. The link, icon and list checks are exercised through whole frames,
 * not called directly.
 */
#include "transport/protocol/validation.hpp"

#include <gtest/gtest.h>

namespace tarvik::protocol {
namespace {

// Counts pieces, not bytes or characters: 30 copies of a four-byte piece make 120 bytes. Zero
// times gives an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Tells the ways of counting apart: 31 copies are 31 code points but 62 UTF-16 units, so a limit
// of 60 that counted code points would wrongly let them through.
constexpr std::string_view astral = "\xf0\x9f\x98\x80";  // U+1F600: two UTF-16 units
// Catches counting in bytes: 60 copies take 120 bytes but only 60 units, and must still fit a
// limit of 60.
constexpr std::string_view two_byte = "\xc3\xa9";        // U+00E9: one unit

// Builds a points frame with the same item repeated item_count times. An item is an array whose
// first three entries are id, text and say. Topic and item go in without escaping, so they must
// already be valid inside JSON.
std::string points(std::string_view topic, int item_count,
                   std::string_view item = R"(["i","t","s","fact","open"])") {
    std::string items;
    for (int i = 0; i < item_count; ++i) {
        // The comma goes before each item but the first, so a count of 0 yields an empty list and
        // no count leaves a trailing comma.
        items += (i ? "," : "") + std::string(item);
    }
    return R"({"type":"points","topic":")" + std::string(topic) + R"(","items":[)" + items +
           R"(],"nudge":null,"at_ms":1})";
}

// extra is appended straight after the fragments value, so it must be empty or start with a comma,
// as in ,"key":"". Fragments are passed as a complete JSON array.
std::string card(std::string_view extra, std::string_view fragments = "[]") {
    return R"({"type":"card","trigger":"question","at_ms":1,"concept":"c","context":"x","fragments":)" +
           std::string(fragments) + std::string(extra) + "}";
}

std::string card_with_source(std::string_view url, std::string_view title = "t", std::string_view icon = "") {
    std::string source = R"({"url":")" + std::string(url) + R"(","title":")" + std::string(title) + "\"";
    // An empty icon argument leaves the field out altogether, which is how the link and title
    // cases avoid the icon check. A frame with "icon":"" cannot be made with this helper.
    if (!icon.empty()) {
        source += R"(,"icon":")" + std::string(icon) + "\"";
    }
    return card(R"(,"source":)" + source + "}");
}

// The arguments are raw JSON values, so window is written "5" and a missing now line is the text
// "null", not an empty string.
std::string catch_up(std::string_view window, std::string_view now, std::string_view bullets,
                     std::string_view alerts = "[]") {
    return R"({"type":"catch_up_result","window_min":)" + std::string(window) +
           R"(,"from_ms":0,"to_ms":1,"now":)" + std::string(now) + R"(,"bullets":)" + std::string(bullets) +
           R"(,"alerts":)" + std::string(alerts) + "}";
}

TEST(ParseServerMessage, TrailingCharacters) {
    // Spaces and a newline after the closing brace are accepted.
    EXPECT_TRUE(parse_server_message("{\"type\":\"ack\",\"at_ms\":1}   \n"));
    // The message takes 24 characters, so the stray x stands in column 25.
    EXPECT_EQ(parse_server_message(R"({"type":"ack","at_ms":1}x)").error(),
              "trailing characters at line 1 column 25");
    EXPECT_EQ(parse_server_message("{\"type\":\"ack\",\"at_ms\":1}\n  {}").error(),
              "trailing characters at line 2 column 3");
    // A fault in the fields is found before what follows the message.
    EXPECT_EQ(parse_server_message(R"({"type":"ack"} x)").error(), "missing field `at_ms`");
}

TEST(ParseServerMessage, ChecksInOrder) {
    const std::string pass;  // an empty expectation: the frame is valid
    struct Case {
        std::string frame;
        std::string error;
    };
    const Case cases[] = {
        {R"({"type":"state","role":"source","session_id":"","timeline_offset_ms":0})",
         "session_id must not be empty"},
        {R"({"type":"state","role":"source","session_id":" ","timeline_offset_ms":0})", pass},
        // points: topic length, then item count, then each item's id, text and say.
        {points(repeat("a", 60), 0), pass},
        {points(repeat("a", 61), 0), "topic must be at most 60 long"},
        {points(repeat(astral, 30), 0), pass},
        {points(repeat(astral, 31), 0), "topic must be at most 60 long"},
        {points(repeat(two_byte, 60), 0), pass},
        {points("", 0), pass},
        {points("t", 7, "[\"\",\"\",\"\",\"fact\",\"open\"]"), "items must hold at most 6"},
        {points(repeat("a", 61), 7), "topic must be at most 60 long"},
        {points("t", 1, R"(["","","","fact","open"])"), "items[].id must not be empty"},
        {points("t", 1, R"([")" + repeat("i", 41) + R"(","t","s","fact","open"])"),
         "items[].id must be at most 40 long"},
        {points("t", 1, R"(["i","","s","fact","open"])"), "items[].text must not be empty"},
        {points("t", 1, R"(["i",")" + repeat("t", 101) + R"(","s","why","said"])"),
         "items[].text must be at most 100 long"},
        {points("t", 1, R"(["i","t","","fact","open"])"), "items[].say must not be empty"},
        {points("t", 1, R"(["i","t",")" + repeat("s", 221) + R"(","fact","mine"])"),
         "items[].say must be at most 220 long"},
        // card: fragments, answer, key, name, also, source.
        {card(R"(,"answer":"")", R"([{"text":"f","anchor_ms":1,"key":""}])"),
         "fragments[].key must not be empty"},
        {card("", R"([["f",1],["",1]])"), "fragments[].text must not be empty"},
        {card(R"(,"answer":"","key":"")"), "answer must not be empty"},
        {card(R"(,"key":"","name":"")"), "key must not be empty"},
        {card(R"(,"name":"","also":[])"), "name must not be empty"},
        {card(R"(,"also":[])"), "also must hold one or two"},
        {card(R"(,"also":[[1,"c","a"],[1,"c","a"],[1,"c","a"]])"), "also must hold one or two"},
        {card(R"(,"also":[[1,"c","a"],[1,"c","a"]])"), pass},
        {card(R"(,"also":[[1,"","a"]])"), "also[].context must not be empty"},
        {card(R"(,"also":[[1,"c",""]])"), "also[].answer must not be empty"},
        {card(R"(,"also":[[1,"c","a",""]])"), "also[].key must not be empty"},
        {card_with_source("HTTPS://example"), pass},
        {card_with_source("http://a"), pass},
        {card_with_source("https://"), "source.url must be an http(s) link"},
        {card_with_source("http://"), "source.url must be an http(s) link"},
        {card_with_source("ftp://example"), "source.url must be an http(s) link"},
        {card_with_source(" https://example"), "source.url must be an http(s) link"},
        {card_with_source("https://exa mple"), "source.url must be an http(s) link"},
        {card_with_source("https://exa\xc2\xa0mple"), "source.url must be an http(s) link"},
        {card_with_source("https://exa\xe2\x80\xa8mple"), "source.url must be an http(s) link"},
        {card_with_source("https://exa\xc2\x85mple"), pass},  // U+0085 is allowed
        {card_with_source("ftp://" + repeat("a", 1995)), "source.url must be at most 2000 long"},
        {card_with_source("https://e", repeat("t", 301)), "source.title must be at most 300 long"},
        {card_with_source("https://e", "t", "data:image/png;base64,A"), pass},
        {card_with_source("https://e", "t", "data:image/png;base64,AB+/==="), pass},
        {card_with_source("https://e", "t", "data:image/png;base64,==="),
         "source.icon must be a PNG data URL"},
        {card_with_source("https://e", "t", "data:image/png;base64,A=B"),
         "source.icon must be a PNG data URL"},
        {card_with_source("https://e", "t", "data:image/png;base64,A\\nB"),
         "source.icon must be a PNG data URL"},
        {card_with_source("https://e", "t", "data:image/PNG;base64,A"), "source.icon must be a PNG data URL"},
        {card_with_source("https://e", "t", "data:image/png;base64," + repeat("A", 15979)),
         "source.icon must be at most 16000 long"},
        // wrap
        {R"({"type":"wrap","about":"","owe":[["",1]],"gaps":[""]})", "owe[].text must not be empty"},
        {R"({"type":"wrap","about":"","owe":[],"gaps":[""]})", pass},
        // catch-ups: window first, then now or a bullet, then bullets, then alerts.
        {catch_up("3", "null", "[]"), "window_min must be 2, 5 or 10, not 3"},
        {R"({"type":"catch_up_empty","window_min":0,"reason":"nothing_heard"})",
         "window_min must be 2, 5 or 10, not 0"},
        {R"({"type":"catch_up_empty","window_min":10,"reason":"nothing_heard"})", pass},
        {catch_up("2", "null", "[]"), "a catch-up needs a now line or a bullet"},
        {catch_up("5", R"(["now",1])", "[]"), pass},
        {catch_up("5", R"(["",1])", "[]"), "now.text must not be empty"},
        {catch_up("5", R"(["n",1,""])", "[]"), "now.key must not be empty"},
        {catch_up("5", "null", R"([["b",1,""]])"), "bullets[].key must not be empty"},
        {catch_up("5", "null", R"([["",1]])"), "bullets[].text must not be empty"},
        {catch_up("10", "null", R"([["b",1]])", R"([["",1]])"), "alerts[].text must not be empty"},
        // suggest_result
        {R"({"type":"suggest_result","from_ms":0,"to_ms":1,"questions":[]})",
         "questions must hold one to three"},
        {R"({"type":"suggest_result","from_ms":0,"to_ms":1,"questions":[["",1],["",1],["",1],["",1]]})",
         "questions must hold one to three"},
        {R"({"type":"suggest_result","from_ms":0,"to_ms":1,"questions":[["q",1],["",1]]})",
         "questions[].text must not be empty"},
        {R"({"type":"suggest_result","from_ms":0,"to_ms":1,"questions":[["q",1,""]]})",
         "questions[].key must not be empty"},
        {R"({"type":"suggest_result","from_ms":0,"to_ms":1,"questions":[["q",1,null,""]]})",
         "questions[].quote must not be empty"},
        // slides and slide_now
        {R"({"type":"slides","decks":[["","t",null,"pdf",null,true,"own",null]],"picked_by":null,"switched_from":[]})",
         "decks[].id must not be empty"},
        {R"({"type":"slides","decks":[],"picked_by":"heard","switched_from":[""]})",
         "switched_from[] must not be empty"},
        {R"({"type":"slides","decks":[],"picked_by":"heard","switched_from":[]})",
         "switched_from must not be empty"},
        {R"({"type":"slides","decks":[],"picked_by":"heard"})", pass},
        {R"({"type":"slide_now","deck_id":"d","n":0,"title":null})", "n starts at 1"},
        {R"({"type":"slide_now","deck_id":"","n":0,"title":null})", "deck_id must not be empty"},
        {R"({"type":"slide_now","deck_id":"d","n":1,"title":null})", pass},
    };
    // All cases share one test, so the frame is added to the failure text to show which entry went
    // wrong.
    for (const auto& c : cases) {
        auto message = parse_server_message(c.frame);
        // No rule reports an empty text, so an empty expectation can stand for a valid frame
        // without a separate flag.
        if (c.error.empty()) {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // called on a message that was accepted.
            EXPECT_TRUE(message) << c.frame << ": " << message.error();
        } else {
            // ASSERT guards the error() call below, which needs a failed result. It also ends the
            // whole test, so entries after a frame that was wrongly accepted are not run, whereas
            // a mere difference in error text lets the loop go on.
            ASSERT_FALSE(message) << c.frame;
            EXPECT_EQ(message.error(), c.error) << c.frame;
        }
    }
}

// The table looks only at acceptance and error text; this test checks that the fields survive
// reading, validation and the final move.
TEST(ParseServerMessage, ValidMessageComesBackAsRead) {
    auto message = parse_server_message(
        R"({"type":"state","role":"listener","session_id":"s-1","timeline_offset_ms":40000})");
    // Stops here on failure, before the result is dereferenced.
    ASSERT_TRUE(message) << message.error();
    // Compares the whole variant, so the message type must match as well as the role, the session
    // id and the offset.
    EXPECT_EQ(*message, ServerMessage(server::State{ClientRole::listener, "s-1", 40000}));
}

}  // namespace
}  // namespace tarvik::protocol

/*
 * Feeds frames through parse_server_message and compares what serialize_server_message makes of
 * them, byte for byte. The input must therefore pass the content checks as well as the reader.
 * Some frames come back unchanged, others show what is normalised: array form to object form, key
 * order, fractions of a millisecond and unknown keys.
 */
#include <gtest/gtest.h>

#include "transport/protocol/server_message.hpp"
#include "transport/protocol/validation.hpp"

namespace tarvik::protocol {
namespace {

TEST(SerializeServerMessage, TheWireFormAgain) {
    // In the first case 1200.5 is written as 1201. In the roster case the second "b" replaces the
    // first, "a" is written before "b" although it came later, and both the array entry and the
    // role given as {"video":null} come out in the plain object form.
    const struct {
        const char* frame;
        const char* written;
    } cases[] = {
        // Keys in declaration order, "type" first; unknown keys and optional nulls gone.
        {R"({"context":"c","at_ms":1200.5,"type":"card","trigger":"name","concept":"Entropy","fragments":[],"answer":null,"extra":1})",
         R"({"type":"card","trigger":"name","at_ms":1201,"concept":"Entropy","context":"c","fragments":[]})"},
        {R"(["state","source","s-1",250])",
         R"({"type":"state","role":"source","session_id":"s-1","timeline_offset_ms":250})"},
        {R"({"type":"slide_now","title":null,"deck_id":"d","n":3})",
         R"({"type":"slide_now","deck_id":"d","n":3,"title":null})"},
        {R"({"type":"roster","roster":{"b":{"role":"student","name":"Ann"},"a":["professor",null],"b":{"role":{"video":null},"name":null}}})",
         R"({"type":"roster","roster":{"a":{"role":"professor","name":null},"b":{"role":"video","name":null}}})"},
        {R"({"type":"kept_going"})", R"({"type":"kept_going"})"},
        {R"({"type":"answer","at_ms":5,"state":"listening"})",
         R"({"type":"answer","at_ms":5,"state":"listening"})"},
        {R"({"type":"tokens","tokens":[{"text":"hi","start_ms":0,"end_ms":10,"is_final":true,"role":"professor"}]})",
         R"({"type":"tokens","tokens":[{"text":"hi","start_ms":0,"end_ms":10,"is_final":true,"role":"professor"}]})"},
        {R"({"type":"mode","mode":"discussion","reason":"student"})",
         R"({"type":"mode","mode":"discussion","reason":"student"})"},
        {R"({"type":"ended","reason":"hard_cap"})", R"({"type":"ended","reason":"hard_cap"})"},
    };
    for (const auto& c : cases) {
        auto message = parse_server_message(c.frame);
        // Stops at the first frame that is refused, because the next line dereferences the
        // message.
        ASSERT_TRUE(message.has_value()) << c.frame << ": " << message.error();
        EXPECT_EQ(serialize_server_message(*message).value(), c.written) << c.frame;
    }
}

}  // namespace
}  // namespace tarvik::protocol

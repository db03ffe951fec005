#include "platform/base/json/writer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/utf16_length.hpp"

namespace tarvik::json {
namespace {

TEST(JsonWriter, CompactInOrderAndLeavesAbsentOptionalsOut) {
    Writer writer;
    writer.begin_object()
        .member("type", "resume")
        .member("last_ack_ms", std::numeric_limits<std::uint64_t>::max())
        .optional_member("buffer_from_ms", std::optional<std::uint64_t>{})
        .optional_member("buffer_to_ms", std::optional<std::uint64_t>{9000})
        .member("ok", true)
        .member("delta", std::int8_t{-3})
        .key("ids")
        .begin_array()
        .value("a")
        .begin_object()
        .end_object()
        .null()
        .end_array()
        .end_object();
    EXPECT_EQ(
        *std::move(writer).finish(),
        R"({"type":"resume","last_ack_ms":18446744073709551615,"buffer_to_ms":9000,"ok":true,"delta":-3,)"
        R"("ids":["a",{},null]})");
}

TEST(JsonWriter, EscapesLikeJavaScript) {
    // Quotation mark, reverse solidus, the five short escapes, other controls in lower-case hex; solidus,
    // DEL, non-ASCII and U+2028 unchanged.
    EXPECT_EQ(quote("\"\\/\b\t\n\f\r\x01\x1f\x7f\xc3\xa9\xe2\x80\xa8"),
              "\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xc3\xa9\xe2\x80\xa8\"");
}

TEST(JsonWriter, InvalidUtf8IsAnErrorNotAText) {
    for (std::string_view bad : {"\xff", "\xc3", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        Writer writer;
        writer.value(bad);
        EXPECT_FALSE(std::move(writer).finish()) << quote(bad);
    }
    Writer writer;
    writer.value("\xf0\x9f\x98\x80");
    EXPECT_TRUE(std::move(writer).finish());
}

TEST(JsonWriter, NumbersLikeJavaScript) {
    struct Case {
        double number;
        const char* text;
    };
    const Case cases[] = {{1.0, "1"},
                          {-0.0, "0"},
                          {0.1, "0.1"},
                          {1.5e-7, "1.5e-7"},
                          {1e-6, "0.000001"},
                          {1e21, "1e+21"},
                          {1e20, "100000000000000000000"},
                          {-123.456, "-123.456"},
                          {std::numeric_limits<double>::infinity(), "null"}};
    for (const auto& c : cases) {
        Writer writer;
        writer.value(c.number);
        EXPECT_EQ(*std::move(writer).finish(), c.text);
    }
}

TEST(JsonWriter, WritesParsedValuesBack) {
    const std::string text = R"({"a":[1,-2,1.50,"x"],"a":{"b":null,"c":false}})";
    Writer writer;
    writer.value(*read(text));
    EXPECT_EQ(*std::move(writer).finish(), text);
}

TEST(Utf16Length, CountsCodeUnitsFromUtf8Bytes) {
    EXPECT_EQ(utf16_length(""), 0u);
    EXPECT_EQ(utf16_length("abc"), 3u);
    EXPECT_EQ(utf16_length("\xc3\xa9"), 1u);           // U+00E9
    EXPECT_EQ(utf16_length("\xe2\x82\xac"), 1u);       // U+20AC
    EXPECT_EQ(utf16_length("\xf0\x9f\x98\x80x"), 3u);  // U+1F600 then x
}

}  // namespace
}  // namespace tarvik::json

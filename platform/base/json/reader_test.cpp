#include "platform/base/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::json {
namespace {

std::string nested_arrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonRead, KeepsMemberOrderRepeatedKeysAndNumberKinds) {
    auto value = read(R"({"b":1,"a":-2,"b":1.50,"big":18446744073709551616,"s":"\u00e9\n","n":null})");
    ASSERT_TRUE(value) << value.error();
    const auto& members = *value->get_if<Object>();
    ASSERT_EQ(members.size(), 6u);
    EXPECT_EQ(members[0].key, "b");
    EXPECT_EQ(members[0].value, Value(std::uint64_t{1}));
    EXPECT_EQ(members[1].value, Value(std::int64_t{-2}));
    EXPECT_EQ(members[2].key, "b");
    EXPECT_EQ(*members[2].value.get_if<Float>(), (Float{1.5, "1.50"}));
    // Beyond both 64-bit ranges a whole number becomes a float.
    EXPECT_EQ(members[3].value.get_if<Float>()->text, "18446744073709551616");
    EXPECT_EQ(members[4].value, Value("\xc3\xa9\n"));
    EXPECT_TRUE(members[5].value.is_null());
}

TEST(JsonRead, FloatsAreReadExactlyFromTheirText) {
    // The largest double below one half must not be rounded up to 0.5.
    auto value = read("0.49999999999999994");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_if<Float>()->value, 0.49999999999999994);
}

TEST(JsonRead, TellsEmptyObjectFromEmptyArray) {
    EXPECT_TRUE(read(" {} ")->is<Object>());
    EXPECT_TRUE(read("[]")->is<Array>());
}

TEST(JsonRead, NestingLimitCountsTheOutermostValue) {
    EXPECT_TRUE(read(nested_arrays(127)));
    EXPECT_EQ(read(nested_arrays(128)).error(), "recursion limit exceeded at line 1 column 128");
    EXPECT_TRUE(read(nested_arrays(3), {.max_levels = 3}));
    EXPECT_FALSE(read(nested_arrays(4), {.max_levels = 3}));
}

TEST(JsonRead, ErrorsNameLineAndColumn) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"[1,", "EOF while parsing a list at line 1 column 3"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1}x", "trailing characters at line 1 column 8"},
        {"{\"a\":1}\n  x", "trailing characters at line 2 column 3"},
        {"[1,]", "unexpected character `]` at line 1 column 4"},
        {"{\"a\":1,\n\"b\":tru}", "invalid literal at line 2 column 5"},
        {"\"\x01\"", "unexpected control character \\u0001 at line 1 column 2"},
        {"\"\xff\"", "invalid UTF-8 at line 1 column 2"},
        {"// no\n1", "unexpected character `/` at line 1 column 1"},
        // Lone surrogates, whatever follows them.
        {"\"a\\ud800\"", "invalid unicode code point at line 1 column 9"},
        {"\"a\\uDBFF\\n\"", "invalid unicode code point at line 1 column 10"},
        {"\"\\udc00\"", "invalid unicode code point at line 1 column 8"},
        {"\"\\ud800\\u0041\"", "invalid unicode code point at line 1 column 10"},
    };
    for (const auto& c : cases) {
        auto value = read(c.text);
        ASSERT_FALSE(value) << c.text;
        EXPECT_EQ(value.error(), c.error) << c.text;
    }
    EXPECT_TRUE(read("{\"a\":1}  \n\t\r "));
}

// Records what the visitor saw and refuses at a chosen point.
class Recorder final : public TopLevelVisitor {
  public:
    std::string refuse_key;
    std::vector<std::string> seen;

    Result<void> on_key(std::string_view key) override {
        seen.push_back("key " + std::string(key));
        if (key == refuse_key) {
            return fail("refused " + std::string(key));
        }
        return {};
    }
    Result<void> on_member(std::string&& key, Value&& value) override {
        seen.push_back("member " + key + (value.is<Object>() ? " object" : ""));
        if (const auto* text = value.get_if<std::string>(); text != nullptr && *text == "stop") {
            return fail("stopped");
        }
        return {};
    }
    Result<void> on_element(Value&&) override {
        seen.push_back("element");
        return {};
    }
    Result<void> on_end() override {
        seen.push_back("end");
        return {};
    }
    Result<void> on_scalar(Value&&) override {
        seen.push_back("scalar");
        return {};
    }
};

TEST(JsonReadTopLevel, HandsOverMembersAsSoonAsTheyAreComplete) {
    Recorder recorder;
    auto consumed = read_top_level(R"({"a":{"x":[1]},"b":2}  x)", recorder);
    ASSERT_TRUE(consumed);
    EXPECT_EQ(*consumed, 23u);  // the value and the white space after it
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"key a", "member a object", "key b", "member b", "end"}));
}

TEST(JsonReadTopLevel, VisitorErrorStopsBeforeLaterFaultsAndCarriesPosition) {
    Recorder recorder;
    // The malformed tail is never reached: the visitor's refusal comes first, at the string's closing quote.
    EXPECT_EQ(read_top_level(R"({"t":"stop",]])", recorder).error(), "stopped at line 1 column 11");
    Recorder refusing;
    refusing.refuse_key = "t";
    EXPECT_EQ(read_top_level(R"({"a":1,"t":)", refusing).error(), "refused t at line 1 column 10");
}

}  // namespace
}  // namespace tarvik::json

/*
 * Exercises the record readers end to end: JSON text is parsed into a Value, and a field table
 * then turns that Value into a Swatch. The first two tests share read_swatch, one for accepted
 * shapes and one for exact refusal texts. The last two call the enum and list readers directly on
 * parsed values. Error texts are compared whole, so a change of wording in a reader shows up here.
 */
#include "platform/base/json/record.hpp"

#include <gtest/gtest.h>

#include "platform/base/json/reader.hpp"

namespace tarvik::json {
namespace {

enum class Color { red, green, blue };
// Names stand in enumerator order, "green" at index 1 like Color::green, because read_enum is
// given nothing else to pair them by.
constexpr std::array<std::string_view, 3> color_names{"red", "green", "blue"};

// Binds the name table, leaving a function of one Value that can serve as a template argument of
// field, as read_string does.
Result<Color> read_color(Value&& value) {
    return read_enum<Color>(std::move(value), color_names);
}

// A small record with one field of each kind.
struct Swatch {
    std::string name;                   // required
    std::optional<Color> color;         // nullable
    std::optional<std::uint8_t> alpha;  // optional
};

// Table order is also the element order of the array form: ["leaf",null] fills name, then color.
// With the optional alpha last, a two-element array is still complete.
constexpr std::array<Field<Swatch>, 3> swatch_fields{
    field<&Swatch::name, read_string>("name", Presence::required),
    field<&Swatch::color, read_color>("color", Presence::nullable),
    field<&Swatch::alpha, read_unsigned<std::uint8_t>>("alpha", Presence::optional),
};

// Syntax errors from read come back unchanged; only a parsed value reaches read_record. The label
// "struct Swatch" is what shows up in texts such as "expected struct Swatch with 3 elements".
Result<Swatch> read_swatch(std::string_view text) {
    auto value = read(text);
    if (!value) {
        return fail(value.error());
    }
    return read_record(std::move(*value), "struct Swatch", swatch_fields);
}

TEST(JsonRecord, ReadsObjectAndArrayForms) {
    // Members come out of table order, and the unknown key junk occurs twice without harm; only a
    // repeated known key is refused, as the cases below show.
    auto swatch = read_swatch(R"({"alpha":7,"junk":[{}],"color":"green","name":"leaf","junk":1})");
    ASSERT_TRUE(swatch) << swatch.error();
    EXPECT_EQ(swatch->name, "leaf");
    EXPECT_EQ(swatch->color, Color::green);
    EXPECT_EQ(swatch->alpha, 7);

    swatch = read_swatch(R"(["leaf",null])");
    ASSERT_TRUE(swatch) << swatch.error();
    EXPECT_FALSE(swatch->color);
    EXPECT_FALSE(swatch->alpha);
    swatch = read_swatch(R"({"name":"x","color":null,"alpha":null})");
    ASSERT_TRUE(swatch) << swatch.error();
    EXPECT_FALSE(swatch->alpha);
}

TEST(JsonRecord, RefusalTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Nullable color may be null but not absent, while optional alpha may be either. The value 256
    // is the first one past the u8 range.
    const Case cases[] = {
        {R"({"name":"a","color":null,"name":"b"})", "duplicate field `name`"},
        {R"({"alpha":1})", "missing field `name`"},
        {R"({"name":"a"})", "missing field `color`"},
        {R"({"name":null,"color":null})", "invalid type: null, expected a string"},
        {R"({"name":"a","color":"Red"})", "unknown variant `Red`, expected one of `red`, `green`, `blue`"},
        {R"({"name":"a","color":null,"alpha":256})", "invalid value: integer `256`, expected u8"},
        {R"({"name":"a","color":null,"alpha":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"name":"a","color":null,"alpha":1.0})", "invalid type: floating point `1.0`, expected u8"},
        {R"(["a"])", "invalid length 1, expected struct Swatch with 3 elements"},
        {R"([])", "invalid length 0, expected struct Swatch with 3 elements"},
        {R"(["a",null,1,2])", "invalid length 4, expected 3 elements in sequence"},
        // An element's own fault comes before the length check.
        {R"([1,null,1,2])", "invalid type: integer `1`, expected a string"},
        {R"("leaf")", "invalid type: string \"leaf\", expected struct Swatch"},
    };
    for (const auto& c : cases) {
        auto swatch = read_swatch(c.text);
        // ASSERT leaves the whole test, so cases after a text that is wrongly accepted do not run.
        ASSERT_FALSE(swatch) << c.text;
        EXPECT_EQ(swatch.error(), c.error) << c.text;
    }
}

TEST(JsonRecord, UnitVariantForms) {
    struct Case {
        const char* text;
        Result<Color> expected;
    };
    // A variant is a plain string or a map with exactly one key whose content is null or an empty
    // map.
    const Case cases[] = {
        {R"("blue")", Color::blue},
        {R"({"blue":null})", Color::blue},
        {R"({"blue":{}})", Color::blue},
        {R"({"blue":1})", fail("invalid type: integer `1`, expected unit")},
        {R"({"blu":null})", fail("unknown variant `blu`, expected one of `red`, `green`, `blue`")},
        {R"({})", fail("invalid value: map, expected map with a single key")},
        {R"({"red":null,"blue":null})", fail("invalid value: map, expected map with a single key")},
        {R"(3)", fail("invalid type: integer `3`, expected string or map")},
    };
    for (const auto& c : cases) {
        // The parse result is dereferenced unchecked, so each text in the table must be valid
        // JSON.
        EXPECT_EQ(read_color(std::move(*read(c.text))), c.expected) << c.text;
    }
    constexpr std::array<std::string_view, 2> two{"source", "listener"};
    // Two names are joined with "or"; the three colors above use the "one of" form.
    EXPECT_EQ(unknown_variant("host", two), "unknown variant `host`, expected `source` or `listener`");
}

TEST(JsonRecord, Lists) {
    auto list = read_list<read_string>(std::move(*read(R"(["a","b"])")));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read_list<read_string>(std::move(*read("{}"))).error(),
              "invalid type: map, expected a sequence");
    // The element's error is passed up as it is, with no index added.
    EXPECT_EQ(read_list<read_string>(std::move(*read(R"(["a",false])"))).error(),
              "invalid type: boolean `false`, expected a string");
}

}  // namespace
}  // namespace tarvik::json

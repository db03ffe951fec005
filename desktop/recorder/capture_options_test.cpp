#include "desktop/recorder/capture_options.hpp"

#include <gtest/gtest.h>

#include "platform/base/json/reader.hpp"

namespace tarvik::recorder {
namespace {

Result<CaptureOptions> read_text(std::string_view text) {
    auto value = json::read(text);
    if (!value) {
        return fail(value.error());
    }
    return read_capture_options(std::move(*value));
}

constexpr std::string_view kRoomOptions =
    R"({"venue":"room","microphone":{"deviceId":"USB Mic","extra":1},"sessionUrl":"ws://h/v1/session",)"
    R"("sessionToken":"t","lectureId":"l","sessionId":"s","unknown":[1]})";

TEST(CaptureOptions, ReadsTheObjectAndTheArrayForm) {
    const auto options = read_text(kRoomOptions);
    ASSERT_TRUE(options.has_value()) << options.error();
    EXPECT_EQ(options->venue, Venue::Room);
    EXPECT_EQ(options->microphone, Microphone(NamedMicrophone{"USB Mic"}));
    EXPECT_EQ(options->session_url, "ws://h/v1/session");
    EXPECT_EQ(options->session_id, "s");
    EXPECT_FALSE(options->keys.has_value());

    const auto from_array =
        read_text(R"(["video-call","default","wss://h/v1/session","t","l","s",["Mod+Shift+Space"]])");
    ASSERT_TRUE(from_array.has_value()) << from_array.error();
    EXPECT_EQ(from_array->venue, Venue::VideoCall);
    EXPECT_EQ(from_array->microphone, Microphone(DefaultMicrophone{}));
    ASSERT_TRUE(from_array->keys.has_value());
    EXPECT_EQ(from_array->keys->assist, "Mod+Shift+Space");
    EXPECT_EQ(from_array->keys->tuck, "");
}

TEST(CaptureOptions, RefusesWithTheReadersTexts) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"microphone":"default","sessionUrl":"u","sessionToken":"t","lectureId":"l"})",
         "missing field `venue`"},
        {R"({"venue":"hall","microphone":"default","sessionUrl":"u","sessionToken":"t","lectureId":"l",
             "sessionId":"s"})",
         "unknown variant `hall`, expected `room` or `video-call`"},
        {R"({"venue":"room","microphone":"Built-in","sessionUrl":"u","sessionToken":"t","lectureId":"l",
             "sessionId":"s"})",
         "data did not match any variant of untagged enum Microphone"},
        {R"({"venue":"room","microphone":{},"sessionUrl":"u","sessionToken":"t","lectureId":"l","sessionId":"s"})",
         "data did not match any variant of untagged enum Microphone"},
        {R"({"venue":"room","microphone":"default","sessionUrl":"u","sessionToken":"t","lectureId":"l",
             "sessionId":"s","keys":{"assist":3}})",
         "invalid type: integer `3`, expected a string"},
        {R"(["room","default","u","t","l","s"])",
         "invalid length 6, expected struct CaptureOptions with 7 elements"},
        {R"(["room","default","u","t","l","s",null,1])",
         "invalid length 8, expected fewer elements in array"},
        {R"("room")", "invalid type: string \"room\", expected struct CaptureOptions"},
        {R"({"venue":"room","microphone":"default","sessionUrl":"u","sessionToken":"t","lectureId":"l",
             "sessionId":"s","keys":["a","b","c"]})",
         "invalid length 3, expected fewer elements in array"},
        {R"({"venue":"room","microphone":"default","sessionUrl":"u","sessionToken":"t","lectureId":"l",
             "sessionId":"s","keys":true})",
         "invalid type: boolean `true`, expected struct LectureKeys"},
    };
    for (const auto& c : cases) {
        const auto options = read_text(c.json);
        ASSERT_FALSE(options.has_value()) << c.json;
        EXPECT_EQ(options.error(), c.error) << c.json;
    }
}

TEST(LectureKeys, LeftOutIsEmptyButNullOrAnotherTypeIsRefusedBeforeTheLength) {
    const struct {
        const char* json;
        const char* assist_or_error;
        bool read;
    } cases[] = {
        {R"({"tuck":"Mod+Shift+KeyH"})", "", true},
        {R"(["Alt+F1"])", "Alt+F1", true},
        {R"([])", "", true},
        {R"({"assist":null})", "invalid type: null, expected a string", false},
        {R"(["Alt+F1",null])", "invalid type: null, expected a string", false},
        {R"(["Alt+F1",3,"x"])", "invalid type: integer `3`, expected a string", false},
        {R"(["Alt+F1","F2",null])", "invalid length 3, expected fewer elements in array", false},
    };
    for (const auto& c : cases) {
        auto value = json::read(c.json);
        ASSERT_TRUE(value.has_value()) << c.json;
        const auto keys = read_lecture_keys(std::move(*value));
        ASSERT_EQ(keys.has_value(), c.read) << c.json;
        EXPECT_EQ(c.read ? keys->assist : keys.error(), c.assist_or_error) << c.json;
    }
}

TEST(CaptureOptions, NullKeysMeanNone) {
    const auto options = read_text(
        R"({"venue":"room","microphone":"built-in","sessionUrl":"u","sessionToken":"t","lectureId":"l",)"
        R"("sessionId":"s","keys":null})");
    ASSERT_TRUE(options.has_value()) << options.error();
    EXPECT_EQ(options->microphone, Microphone(BuiltInMicrophone{}));
    EXPECT_FALSE(options->keys.has_value());
}

}  // namespace
}  // namespace tarvik::recorder

#include "desktop/recorder/capture_options.hpp"

#include <array>
#include <string_view>

#include "platform/base/json/record.hpp"

namespace tarvik::recorder {
namespace {

constexpr std::array<std::string_view, 2> kVenueNames{"room", "video-call"};

std::string too_many_elements(std::size_t length) {
    return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

Result<std::optional<LectureKeys>> read_optional_keys(json::Value&& value) {
    auto keys = read_lecture_keys(std::move(value));
    if (!keys) {
        return fail(std::move(keys.error()));
    }
    return std::optional<LectureKeys>(std::move(*keys));
}

}  // namespace

Result<Venue> read_venue(json::Value&& value) {
    return json::read_enum<Venue>(std::move(value), kVenueNames);
}

Result<Microphone> read_microphone(json::Value&& value) {
    if (const auto* text = value.get_if<std::string>()) {
        if (*text == "built-in") {
            return BuiltInMicrophone{};
        }
        if (*text == "default") {
            return DefaultMicrophone{};
        }
    } else if (auto* members = value.get_if<json::Object>()) {
        // Untagged: the first member named deviceId decides; other keys are ignored.
        for (json::Member& member : *members) {
            if (member.key != "deviceId") {
                continue;
            }
            if (auto* device_id = member.value.get_if<std::string>()) {
                return NamedMicrophone{std::move(*device_id)};
            }
            break;
        }
    }
    return fail("data did not match any variant of untagged enum Microphone");
}

Result<LectureKeys> read_lecture_keys(json::Value&& value) {
    // A key left out is the empty text; a null is no chord text and is refused like any other non-string.
    static constexpr std::array fields{
        json::field<&LectureKeys::assist, json::read_string>("assist", json::Presence::omittable),
        json::field<&LectureKeys::tuck, json::read_string>("tuck", json::Presence::omittable),
    };
    // The elements are read before the length is judged, so a bad element is named before a third one.
    if (auto* elements = value.get_if<json::Array>();
        elements != nullptr && elements->size() > fields.size()) {
        const std::size_t length = elements->size();
        elements->resize(fields.size());
        if (auto keys = json::read_record(std::move(value), "struct LectureKeys", fields); !keys) {
            return keys;
        }
        return fail(too_many_elements(length));
    }
    return json::read_record(std::move(value), "struct LectureKeys", fields);
}

Result<CaptureOptions> read_capture_options(json::Value&& value) {
    static constexpr std::array fields{
        json::field<&CaptureOptions::venue, read_venue>("venue", json::Presence::required),
        json::field<&CaptureOptions::microphone, read_microphone>("microphone", json::Presence::required),
        json::field<&CaptureOptions::session_url, json::read_string>("sessionUrl", json::Presence::required),
        json::field<&CaptureOptions::session_token, json::read_string>("sessionToken",
                                                                       json::Presence::required),
        json::field<&CaptureOptions::lecture_id, json::read_string>("lectureId", json::Presence::required),
        json::field<&CaptureOptions::session_id, json::read_string>("sessionId", json::Presence::required),
        json::field<&CaptureOptions::keys, read_optional_keys>("keys", json::Presence::optional),
    };
    // The array form takes exactly seven elements; the last, the keys, may be null but not left out.
    if (const auto* elements = value.get_if<json::Array>(); elements != nullptr) {
        if (elements->size() < fields.size()) {
            return fail(
                json::detail::array_too_short(elements->size(), "struct CaptureOptions", fields.size()));
        }
        if (elements->size() > fields.size()) {
            return fail(too_many_elements(elements->size()));
        }
    }
    return json::read_record(std::move(value), "struct CaptureOptions", fields);
}

}  // namespace tarvik::recorder

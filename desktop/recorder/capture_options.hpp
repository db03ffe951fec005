// The options of one lecture start as the web UI sends them to capture_start, and their JSON readers.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "desktop/recorder/lecture_keys.hpp"
#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::recorder {

// Only a video call records the computer's sound through the tap helper.
enum class Venue { Room, VideoCall };

// The best built-in microphone, the system's default input, or a device by its display name.
struct BuiltInMicrophone {
    bool operator==(const BuiltInMicrophone&) const = default;
};
struct DefaultMicrophone {
    bool operator==(const DefaultMicrophone&) const = default;
};
struct NamedMicrophone {
    std::string device_id;
    bool operator==(const NamedMicrophone&) const = default;
};
using Microphone = std::variant<BuiltInMicrophone, DefaultMicrophone, NamedMicrophone>;

struct CaptureOptions {
    Venue venue;  // required in the record, so no default: whoever builds options names it
    Microphone microphone;
    std::string session_url;
    std::string session_token;
    std::string lecture_id;
    std::string session_id;
    std::optional<LectureKeys> keys;  // absent: the recorder's default chords
};

Result<Venue> read_venue(json::Value&& value);
Result<Microphone> read_microphone(json::Value&& value);
Result<LectureKeys> read_lecture_keys(json::Value&& value);
Result<CaptureOptions> read_capture_options(json::Value&& value);

}  // namespace tarvik::recorder

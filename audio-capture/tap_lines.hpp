// Reading the tap helper's event lines: raw stderr chunks, split wherever the pipe split them, become whole
// lines and each line a TapEvent.
//
// Threads: parse_tap_lines is pure over the caller's buffer; keep one TapLineBuffer per helper process and
// use it from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::capture {

// The format inside a "ready" event.
struct TapFormat {
    double sample_rate_hz = 0;
    std::uint32_t channels = 0;
    std::optional<std::uint32_t> bits;
    bool operator==(const TapFormat&) const = default;
};

struct TapReady {
    std::optional<TapFormat> tap_format;
    std::optional<TapFormat> output_format;
    std::optional<std::string> output_device_uid;
    bool operator==(const TapReady&) const = default;
};
struct TapLevel {
    double peak = 0;
    std::uint64_t frames = 0;
    bool operator==(const TapLevel&) const = default;
};
struct TapError {
    std::string message;
    std::optional<std::int64_t> status;
    std::optional<std::string> code;
    bool operator==(const TapError&) const = default;
};
struct TapStopped {
    std::uint64_t frames = 0;
    bool operator==(const TapStopped&) const = default;
};

using TapEvent = std::variant<TapReady, TapLevel, TapError, TapStopped>;

// A line that could not be read: the line as received (decoded, with its line end) and the reader's error.
struct UnparsedTapLine {
    std::string line;
    std::string error;
    bool operator==(const UnparsedTapLine&) const = default;
};

using TapLine = std::variant<TapEvent, UnparsedTapLine>;

// The bytes received after the last line feed. A line may grow to kMaxLineBytes; a longer one is given up as
// one UnparsedTapLine and its bytes are dropped up to its line feed, so a helper that never ends a line
// cannot make the reader hold unbounded memory.
struct TapLineBuffer {
    static constexpr std::size_t kMaxLineBytes = 1 << 20;

    std::string pending;
    bool dropping_long_line = false;  // inside a line already given up; bytes up to its line feed are dropped
};

// Appends `chunk` and returns one TapLine per complete, non-blank line, in order. A last line without its
// line feed stays pending. Lines are decoded as UTF-8 (each invalid sequence becomes U+FFFD), trimmed of
// Unicode white space, and read as exactly one JSON event: an object whose "type" names the event (members in
// any order, unknown ones ignored, none twice) or an array of the type followed by the fields in order.
std::vector<TapLine> parse_tap_lines(TapLineBuffer& buffer, std::span<const std::uint8_t> chunk);

}  // namespace tarvik::capture

// TEMPORARY: replaced by the tarvik_json writer once it is on main.
#include "tap_events.hpp"

#include <charconv>
#include <cmath>
#include <span>

#include "four_cc.hpp"
#include "write_all.hpp"

namespace tarvik::tap {
namespace {

void quote(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

void number(std::string& out, double value) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.append(buf, end);
}

void member(std::string& out, std::string_view key) {
    if (out.size() > 1 && out.back() != '{') {
        out += ',';
    }
    quote(out, key);
    out += ':';
}

}  // namespace

std::string ready_event(double tap_rate_hz, std::uint32_t tap_channels, double output_rate_hz,
                        std::string_view output_device_uid) {
    std::string out = "{";
    member(out, "type");
    quote(out, "ready");
    member(out, "tapFormat");
    out += "{";
    member(out, "sampleRate");
    number(out, tap_rate_hz);
    member(out, "channels");
    number(out, tap_channels);
    out += "}";
    member(out, "outputFormat");
    out += "{";
    member(out, "sampleRate");
    number(out, output_rate_hz);
    member(out, "channels");
    number(out, 1);
    member(out, "bits");
    number(out, 16);
    out += "}";
    member(out, "outputDeviceUID");
    quote(out, output_device_uid);
    out += "}";
    return out;
}

std::string level_event(float peak, std::int64_t frames) {
    std::string out = "{";
    member(out, "type");
    quote(out, "level");
    member(out, "peak");
    number(out, peak);
    member(out, "frames");
    number(out, static_cast<double>(frames));
    out += "}";
    return out;
}

std::string error_event(std::string_view message, std::optional<std::int32_t> status) {
    std::string out = "{";
    member(out, "type");
    quote(out, "error");
    member(out, "message");
    quote(out, message);
    if (status) {
        member(out, "status");
        number(out, *status);
        member(out, "code");
        quote(out, four_cc(*status));
    }
    out += "}";
    return out;
}

std::string stopped_event(std::int64_t frames) {
    std::string out = "{";
    member(out, "type");
    quote(out, "stopped");
    member(out, "frames");
    number(out, static_cast<double>(frames));
    out += "}";
    return out;
}

void EventLog::emit(std::string_view event) {
    if (event.empty()) {
        return;
    }
    std::string line{event};
    line += '\n';
    const std::lock_guard lock{write_mutex_};
    write_all(fd_, std::as_bytes(std::span{line}));
}

}  // namespace tarvik::tap

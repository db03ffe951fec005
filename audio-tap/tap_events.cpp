/*
 * Turns the helper's reports into compact JSON text and writes them as lines to a descriptor. Each
 * builder fills a writer of its own, in the order in which the fields are to appear, and hands it
 * to `finish`, which gives the text or nothing. `EventLog::emit` takes that optional as it comes,
 * so callers nest the two calls without a check in between.
 */
#include "audio-tap/tap_events.hpp"

#include <span>

#include "audio-tap/write_all.hpp"
#include "platform/base/json/writer.hpp"

namespace tarvik::tap {
namespace {

// The builders chain their calls unchecked, because a refusal shows up here. Its reason is
// discarded; the caller learns only that there is no text.
std::optional<std::string> finish(json::Writer&& writer) {
    auto text = std::move(writer).finish();
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

}  // namespace

// The writer writes a number whose value is integral without fraction or exponent, as JavaScript does, so
// rates such as 16000 reach readers that want integers as integers.
std::optional<std::string> ready_event(double tap_rate_hz, std::uint32_t tap_channels, double output_rate_hz,
                                       std::string_view output_device_uid) {
    json::Writer writer;
    writer.begin_object().member("type", "ready");
    writer.key("tapFormat").begin_object();
    writer.member("sampleRate", tap_rate_hz).member("channels", tap_channels).end_object();
    writer.key("outputFormat").begin_object();
    writer.member("sampleRate", output_rate_hz).member("channels", 1U).member("bits", 16U).end_object();
    writer.member("outputDeviceUID", output_device_uid).end_object();
    return finish(std::move(writer));
}

std::optional<std::string> level_event(float peak, std::int64_t frames) {
    json::Writer writer;
    writer.begin_object().member("type", "level").member("peak", peak).member("frames", frames).end_object();
    return finish(std::move(writer));
}

std::optional<std::string> error_event(std::string_view message, std::string_view detail) {
    json::Writer writer;
    writer.begin_object().member("type", "error").member("message", message);
    // An empty detail leaves the key out altogether, as for a device failure, which has only a
    // message.
    if (!detail.empty()) {
        writer.member("detail", detail);
    }
    writer.end_object();
    return finish(std::move(writer));
}

std::optional<std::string> stopped_event(std::int64_t frames) {
    json::Writer writer;
    writer.begin_object().member("type", "stopped").member("frames", frames).end_object();
    return finish(std::move(writer));
}

void EventLog::emit(const std::optional<std::string>& event) {
    if (!event) {
        return;
    }
    // The line feed joins the text before the lock is taken, so one call writes both.
    std::string line = *event + '\n';
    const std::lock_guard lock{write_mutex_};
    write_all(fd_, std::as_bytes(std::span{line}));
}

}  // namespace tarvik::tap

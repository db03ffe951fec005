#include "desktop/recorder/session_events.hpp"

#include <algorithm>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/log/log.hpp"
#include "transport/protocol/server_message.hpp"

namespace tarvik::recorder {

namespace {

constexpr platform::Log log("recorder");

// The text of {"type": text} (other members ignored, "type" once) or of [text].
std::optional<std::string> read_type(std::string_view raw) {
    auto value = json::read(raw);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* object = value->get_if<json::Object>()) {
        const std::string* type = nullptr;
        for (const auto& member : *object) {
            if (member.key == "type") {
                if (type) {
                    return std::nullopt;
                }
                type = member.value.get_if<std::string>();
                if (!type) {
                    return std::nullopt;
                }
            }
        }
        return type ? std::optional<std::string>(*type) : std::nullopt;
    }
    if (const auto* array = value->get_if<json::Array>(); array && array->size() == 1) {
        if (const auto* type = array->front().get_if<std::string>()) {
            return *type;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string rejected_type_name(std::string_view raw) {
    auto type = read_type(raw);
    if (type &&
        std::ranges::find(protocol::server_message_types, *type) != protocol::server_message_types.end()) {
        return *type;
    }
    return "unknown";
}

SessionEvents::SessionEvents(SessionEventsInputs inputs) : inputs_(std::move(inputs)) {}

void SessionEvents::on_phase(SessionPhase phase) {
    {
        auto record = inputs_.reporter.status().lock();
        record->phase = phase;
        inputs_.reporter.report(*record);
    }
    if (phase == SessionPhase::Over && inputs_.on_end) {
        std::exchange(inputs_.on_end, nullptr)();
    }
}

void SessionEvents::on_socket_drop(const std::string& reason, std::optional<SessionClosed> closed) {
    if (closed) {
        // The next phase report carries it.
        inputs_.reporter.status().lock()->closed = closed;
    }
    json::Writer writer;
    writer.begin_object().member("event", "socket_drop").member("reason", reason).end_object();
    if (auto payload = std::move(writer).finish()) {
        emit("session://telemetry", *payload);
    }
}

void SessionEvents::on_unreachable(const std::string& reason) {
    auto record = inputs_.reporter.status().lock();
    record->unreachable = reason;
    inputs_.reporter.report(*record);
}

void SessionEvents::on_reconnect(std::uint64_t replayed_ms, std::uint64_t lost_ms) {
    json::Writer writer;
    writer.begin_object()
        .member("event", "reconnect")
        .member("replayed_ms", replayed_ms)
        .member("lost_ms", lost_ms)
        .end_object();
    if (auto payload = std::move(writer).finish()) {
        emit("session://telemetry", *payload);
    }
}

void SessionEvents::on_audio_seconds_sent(double seconds) {
    json::Writer writer;
    writer.begin_object().member("event", "audio_seconds_sent").member("seconds", seconds).end_object();
    if (auto payload = std::move(writer).finish()) {
        emit("session://telemetry", *payload);
    }
}

void SessionEvents::on_rejected(std::string_view raw, const std::string& error) {
    emit_capture_notice(inputs_.reporter.app(), "invalid server message: " + error);
    std::string name = rejected_type_name(raw);
    auto count = rejected_counts_.find(name);
    if (count == rejected_counts_.end()) {
        count = rejected_counts_.emplace(name, 0).first;
    }
    if (count->second < kRejectedEventsPerType) {
        ++count->second;
        emit("session://rejected", json::quote(name));
    }
}

void SessionEvents::steer_answer_mic(const AnswerMicCommand& command) {
    if (inputs_.answer_mic) {
        (void)inputs_.answer_mic->send(command);  // false: the window's thread has ended with the lecture
    }
}

void SessionEvents::emit_message(std::string_view message_json) {
    emit("session://message", message_json);
}

void SessionEvents::emit(std::string_view event, std::string_view payload_json) {
    // The event's name only: payloads hold what the service said.
    log.if_failed(platform::LogLevel::warning, "pass " + std::string(event) + " to the pages",
                  inputs_.reporter.app().events->emit_all(event, payload_json));
}

}  // namespace tarvik::recorder

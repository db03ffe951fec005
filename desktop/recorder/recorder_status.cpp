#include "desktop/recorder/recorder_status.hpp"

#include "platform/base/json/writer.hpp"
#include "platform/log/log.hpp"

namespace tarvik::recorder {
namespace {
constexpr platform::Log log("recorder");
}  // namespace

using capture::CaptureSource;

CaptureStatePayload capture_state_payload(const StatusRecord& status) {
    CaptureStatePayload payload;
    const SessionPhase phase = status.phase.value_or(SessionPhase::Connecting);
    if (phase == SessionPhase::Over) {
        // Over is over, whatever stopped it: an earlier "error" report already said why.
        payload.status = "idle";
    } else if (status.failure) {
        // A lecture that can no longer record says so in every report until its session is over.
        payload.status = "error";
        payload.detail = status.failure;
    } else if (phase == SessionPhase::Connecting && status.unreachable) {
        payload.status = "error";
        payload.detail = "cannot reach the session service: " + *status.unreachable;
    } else if (phase == SessionPhase::Live || phase == SessionPhase::Reconnecting) {
        payload.status = "recording";
        payload.degraded = phase == SessionPhase::Reconnecting;
        // The computer's sound is the lecture itself in a video call, so its loss is the one to show.
        if (auto system = status.lost.find(CaptureSource::System); system != status.lost.end()) {
            payload.lost = "computer_sound";
            payload.detail = system->second;
        } else if (auto mic = status.lost.find(CaptureSource::Mic); mic != status.lost.end()) {
            payload.lost = "microphone";
            payload.detail = mic->second;
        }
    } else {
        payload.status = "starting";
    }
    if (phase == SessionPhase::Over && status.closed) {
        payload.closed = *status.closed == SessionClosed::Replaced ? "replaced" : "refused";
    }
    return payload;
}

Result<std::string> capture_state_json(const CaptureStatePayload& payload) {
    json::Writer writer;
    writer.begin_object()
        .member("status", payload.status)
        .member("degraded", payload.degraded)
        .member("elapsedMs", payload.elapsed_ms)
        .optional_member("detail", payload.detail)
        .optional_member("lost", payload.lost)
        .optional_member("closed", payload.closed)
        .optional_member("lectureId", payload.lecture_id)
        .end_object();
    return std::move(writer).finish();
}

Result<void> emit_capture_state(const RecorderApp& app, const CaptureStatePayload& payload) {
    const auto json = capture_state_json(payload);
    if (!json) {
        return fail(json.error());
    }
    return app.events->emit_all("capture://state", *json);
}

void emit_capture_notice(const RecorderApp& app, const std::string& text) {
    log.warning("notice: " + platform::outside_text(text));  // its values may quote what the service said
    log.if_failed(platform::LogLevel::warning, "show a notice",
                  app.events->emit_all("capture://notice", json::quote(text)));
}

StatusReporter::StatusReporter(RecorderApp app, std::chrono::steady_clock::time_point started_at,
                               std::shared_ptr<RecorderStatus> status)
    : app_(std::move(app)), started_at_(started_at), status_(std::move(status)) {}

std::uint64_t StatusReporter::elapsed_ms() const {
    const auto elapsed = std::chrono::steady_clock::now() - started_at_;
    if (elapsed.count() <= 0) {
        return 0;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<std::uint64_t>(ms);
}

void StatusReporter::report(const StatusRecord& record) const {
    CaptureStatePayload payload = capture_state_payload(record);
    payload.elapsed_ms = elapsed_ms();
    log.if_failed(platform::LogLevel::warning, "report the capture state", emit_capture_state(app_, payload));
}

}  // namespace tarvik::recorder

// The lecture's status as the student's windows see it: which sources are lost and why, the session's phase
// and how the service closed it, the "capture://state" payload built from that, and the two emitters of the
// recorder's UI events.
//
// Threads: RecorderStatus is shared by the lecture sink (capture threads, audio threads, the helper reader),
// the session events task and the stop, always through its mutex. "capture://state" is built and emitted with
// that mutex held, so the windows see the reports in the order the status changed. Hold no other lock with
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio-capture/capture_events.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "platform/base/result/result.hpp"
#include "platform/base/sync/poison_mutex.hpp"

namespace tarvik::recorder {

// The session's phase as the transport reports it.
enum class SessionPhase : std::uint8_t { Connecting = 0, Live = 1, Reconnecting = 2, Over = 3 };
// How the service closed the session for good.
enum class SessionClosed : std::uint8_t { Replaced = 0, Refused = 1 };

struct StatusRecord {
    std::map<capture::CaptureSource, std::string> errors;  // last failure of a source not reopened since
    std::map<capture::CaptureSource, std::string> lost;    // stopped sources, with the text that says so
    std::optional<SessionPhase> phase;
    // Why the service has not accepted the session since the start, once that has taken too long.
    std::optional<std::string> unreachable;
    std::optional<SessionClosed> closed;
    bool stopped = false;  // the recorder's stop has begun: stopped sources are no longer losses
    // Set when the lecture's audio can no longer be encoded: every later report says "error" with this text.
    std::optional<std::string> failure;
};

// A poisoned status lock is used as it stands: the status is informative, never worth stopping a lecture.
using RecorderStatus = platform::PoisonMutex<StatusRecord>;

struct CaptureStatePayload {
    std::string status;  // "starting", "recording", "idle"; the command layer adds "stopping" and "error"
    bool degraded = false;
    std::uint64_t elapsed_ms = 0;
    std::optional<std::string> detail;
    std::optional<std::string> lost;    // "computer_sound" or "microphone"
    std::optional<std::string> closed;  // "replaced" or "refused"
    // Only in the answer of capture_state: the lecture that holds the capture, for a page that loads during
    // it.
    std::optional<std::string> lecture_id;
    bool operator==(const CaptureStatePayload&) const = default;
};

// The payload for the status as it stands (elapsed_ms left 0). Call with the status lock held.
CaptureStatePayload capture_state_payload(const StatusRecord& status);

// The compact JSON of the payload: keys in a fixed order, unset optional keys left out. Fails only for a text
// that is not UTF-8.
Result<std::string> capture_state_json(const CaptureStatePayload& payload);

// "capture://state" to every window. The error is for callers that care; the recorder drops it.
Result<void> emit_capture_state(const RecorderApp& app, const CaptureStatePayload& payload);
// "capture://notice" with the text as a JSON string; the text goes to the log too, as do failures.
void emit_capture_notice(const RecorderApp& app, const std::string& text);

// What a lecture's reports need: where to emit, the lecture's start (the origin of elapsedMs) and the status.
class StatusReporter {
  public:
    StatusReporter(RecorderApp app, std::chrono::steady_clock::time_point started_at,
                   std::shared_ptr<RecorderStatus> status);

    // Whole milliseconds since the start; 0 if the clock reads earlier.
    std::uint64_t elapsed_ms() const;
    // Emits the payload of the status as it stands. Call with the status lock held (the guard's record).
    void report(const StatusRecord& record) const;

    const RecorderApp& app() const { return app_; }
    RecorderStatus& status() const { return *status_; }
    const std::shared_ptr<RecorderStatus>& shared_status() const { return status_; }

  private:
    RecorderApp app_;
    std::chrono::steady_clock::time_point started_at_;
    std::shared_ptr<RecorderStatus> status_;
};

}  // namespace tarvik::recorder

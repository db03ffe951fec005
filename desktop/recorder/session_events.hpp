// What the lecture's events task does with the transport's events, apart from the service's messages
// themselves: phases become "capture://state" (and the end of the lecture), telemetry becomes
// "session://telemetry", rejected frames become a notice and a rate-limited "session://rejected"; the answer
// window is steered from the service's messages.
//
// Threads: one SessionEvents belongs to the events task, which handles one event at a time. It takes the
// lecture's status lock for a phase and for a socket drop that closed the session for good.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/recorder/answer_window.hpp"
#include "desktop/recorder/recorder_status.hpp"

namespace tarvik::recorder {

// At most this many "session://rejected" per message type and lecture.
inline constexpr std::uint32_t kRejectedEventsPerType = 20;

struct SessionEventsInputs {
    StatusReporter reporter;
    std::optional<AnswerSender> answer_mic;  // a video-call lecture whose answer window runs
    std::function<void()> on_end;            // called at most once, when the session is over
};

// The type name under which a rejected frame is counted: its "type" when that is one of the service's
// message types, else "unknown".
std::string rejected_type_name(std::string_view raw);

class SessionEvents {
  public:
    explicit SessionEvents(SessionEventsInputs inputs);

    void on_phase(SessionPhase phase);
    void on_socket_drop(const std::string& reason, std::optional<SessionClosed> closed);
    void on_reconnect(std::uint64_t replayed_ms, std::uint64_t lost_ms);
    void on_audio_seconds_sent(double seconds);
    void on_unreachable(const std::string& reason);
    void on_rejected(std::string_view raw, const std::string& error);
    // A command derived from a service message; ignored without an answer window.
    void steer_answer_mic(const AnswerMicCommand& command);
    // A service message written again in its wire form.
    void emit_message(std::string_view message_json);

  private:
    void emit(std::string_view event, std::string_view payload_json);

    SessionEventsInputs inputs_;
    std::map<std::string, std::uint32_t, std::less<>> rejected_counts_;
};

}  // namespace tarvik::recorder

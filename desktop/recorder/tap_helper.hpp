// The tap helper (TarvikAudioTap beside the program): the reader of a video-call lecture's helper, the start
// wait on its first report, and the short probe behind request_system_audio.
//
// Threads: the process spawner calls a SystemAudioReader from a thread of its own, one event at a time. The
// HelperStartSlot is shared by that reader and the recorder's start, which waits on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "audio-capture/capture_events.hpp"
#include "audio-capture/tap_lines.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "platform/base/result/result.hpp"
#include "platform/base/sync/poison_mutex.hpp"
#include "platform/process/process_spawner.hpp"

namespace tarvik::recorder {

inline constexpr const char* kTapHelperName = "TarvikAudioTap";
inline constexpr std::chrono::milliseconds kHelperStartWait = std::chrono::seconds(3);
// The probe's helper stops by itself after one second; one that hangs is given up after this long.
inline constexpr std::chrono::milliseconds kSystemAudioProbeLimit = std::chrono::seconds(5);

// The helper's first report: none yet, ready, or failed with a text. Once the start has stopped waiting it
// holds Ready, so later reports are no longer stored.
class HelperStartSlot {
  public:
    struct Waiting {};
    struct Ready {};
    struct Failed {
        std::string text;
    };
    using Report = std::variant<Waiting, Ready, Failed>;

    // Stores the report while the slot is waiting and wakes the waiter; false when a report was already in.
    bool keep_first_report(Report report);
    // Waits up to `limit` for a report, then leaves Ready in the slot and returns what it found (Waiting when
    // nothing came in time).
    Report take_after(std::chrono::milliseconds limit);

  private:
    platform::PoisonMutex<Report> report_;
    std::condition_variable changed_;
};

// What a lecture's helper keeper hears from the reader of one helper: its first samples, and its end with the
// exit as the text "Some(N)" ("None" after a signal) and when its last samples came. Called from the
// spawner's thread.
struct HelperLife {
    using Instant = std::chrono::steady_clock::time_point;
    std::function<void()> heard;
    std::function<void(const std::string& exit, std::optional<Instant> last_samples)> ended;
    // A helper started again after its predecessor ended: its ready report is a Reopened event.
    bool restarted = false;
};

// Turns a lecture helper's output into System capture events for the lecture sink, and its first report into
// the start slot's answer. Raw stdout is little-endian PCM16 at 16 kHz, split anywhere by the pipe.
class SystemAudioReader {
  public:
    SystemAudioReader(std::shared_ptr<capture::CaptureEventSink> sink, std::shared_ptr<HelperStartSlot> slot,
                      HelperLife life = {});

    // One process event; after the reader has ended (an error at start, or the exit) events are ignored.
    void on_event(platform::ProcessEvent event);

  private:
    void on_stdout(const std::vector<std::uint8_t>& bytes);
    void on_stderr(const std::vector<std::uint8_t>& bytes);
    void on_exit(const std::optional<std::int32_t>& exit_code);
    void end();

    std::shared_ptr<capture::CaptureEventSink> sink_;
    std::shared_ptr<HelperStartSlot> slot_;
    HelperLife life_;
    capture::TapLineBuffer lines_;
    std::optional<std::uint8_t> carry_;  // the odd last byte of the previous chunk
    std::optional<HelperLife::Instant> last_samples_;
    bool ended_ = false;
};

// The helper beside the running program, with no arguments yet.
Result<platform::ProcessCommand> tap_helper_command();

// Runs the helper for one second and answers "granted" when it got the computer's sound without an error,
// "denied" otherwise (also when it did not finish within kSystemAudioProbeLimit: it is then stopped), and
// "unsupported" when it could not be started. Blocks the calling thread; never on the main thread.
std::string request_system_audio(const RecorderApp& app);
// The same with the helper command given (tests).
std::string probe_system_audio(platform::ProcessSpawner& spawner, Result<platform::ProcessCommand> command,
                               std::chrono::milliseconds limit = kSystemAudioProbeLimit);

}  // namespace tarvik::recorder

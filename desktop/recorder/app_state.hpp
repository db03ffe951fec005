// The command layer's state: the capture slot (idle, starting or live with its session) behind one mutex,
// and the counter from which every lecture start draws its generation.
//
// Threads: the slot is read and changed only with capture_state held, in short sections that do not wait for
// anything but the global-shortcut service; events are emitted and stop threads started after unlocking. A
// poisoned capture_state stays poisoned: every user takes its poisoned branch ("capture state is poisoned").
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/recorder/lecture_keys.hpp"
#include "desktop/recorder/recorder_session.hpp"
#include "platform/base/sync/poison_mutex.hpp"

namespace tarvik::recorder {

inline constexpr std::string_view kCaptureStatePoisoned = "capture state is poisoned";

struct SlotIdle {};
struct SlotStarting {
    std::uint64_t generation = 0;
    std::optional<ChordPair> pending_keys;  // lecture keys changed while starting
    bool end_requested = false;             // a stop (or the session's end) came before the install
};
struct SlotLive {
    RecorderSession session;
};
using CaptureSlot = std::variant<SlotIdle, SlotStarting, SlotLive>;

struct CaptureState {
    CaptureSlot slot;
    std::uint64_t live_generation = 0;  // meaningful only while the slot is live
    std::string lecture_id;             // of the lecture in the slot; meaningful only while it is not idle
};

struct AppState {
    platform::PoisonMutex<CaptureState> capture_state;
    std::atomic<std::uint64_t> generation_counter{0};

    // A generation never handed out before.
    std::uint64_t next_generation() { return generation_counter.fetch_add(1) + 1; }

    // Lectures whose start was claimed and whose session is not over yet, a stopping one included: a quit
    // waits until there are none, so that every lecture's last audio and its stop reach the service.
    void lecture_opened();
    void lecture_over();
    bool any_lecture_open();
    // False when `bound` ran out first.
    bool wait_until_no_lecture(std::chrono::milliseconds bound);

  private:
    std::mutex open_mutex_;
    std::condition_variable open_changed_;
    unsigned open_lectures_ = 0;
};

}  // namespace tarvik::recorder

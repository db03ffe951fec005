// One microphone capture: a dedicated thread ("tv-capture-Mic") that owns the input stream, reports what
// happens to it as CaptureEvents, reopens it when the device layer says the route, device or format changed,
// and ends when its owner stops it.
//
// Threads: start_capture blocks the calling thread until the first open has been reported (no time limit).
// The sink is then called from the capture thread (Opened, Reopened, Failed, Stopped), from the stream's
// audio thread (Samples) and from the device layer's notification thread (Failed), with no order between
// those threads.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "audio-capture/device_choice.hpp"
#include "platform/audio/audio_devices.hpp"
#include "platform/base/channel/channel.hpp"

namespace tarvik::capture {

// The time the capture thread waits by between reopen attempts. The default is the steady clock; tests give
// their own to see each wait asked for and to end it when they choose. Called from the capture thread only.
class ReopenClock {
  public:
    virtual ~ReopenClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // The next command within `timeout`; ReceiveError::empty when none came in time.
    virtual std::expected<CaptureCommand, platform::ReceiveError> receive_for(
        platform::Receiver<CaptureCommand>& commands, std::chrono::steady_clock::duration timeout) = 0;
};

// When a failed reopen is tried again. After the immediate reopen fails, one attempt follows each fast wait
// (each wait counted from the end of the failed attempt before it); after the last fails, the capture reports
// Failed and Stopped and tries once per slow wait, which starts at `slow_first` and becomes min(wait,
// slow_cap) × 2 after each failure: 5, 10, 20, 30, 30, … s.
struct ReopenSchedule {
    std::vector<std::chrono::milliseconds> fast_waits{
        std::chrono::milliseconds(100), std::chrono::milliseconds(250), std::chrono::milliseconds(500),
        std::chrono::seconds(1), std::chrono::seconds(2)};
    std::chrono::milliseconds slow_first = std::chrono::seconds(5);
    std::chrono::milliseconds slow_cap = std::chrono::seconds(15);
    std::shared_ptr<ReopenClock> clock;  // null: the steady clock
};

// The owner's end of a running capture. Move-only; stopping or destroying it stops the capture and joins its
// thread. Use it from one thread at a time, and never stop or destroy it from inside the sink (the capture
// thread would be joining itself).
class CaptureHandle {
  public:
    CaptureHandle(platform::Sender<CaptureCommand> commands, std::thread thread);
    CaptureHandle(CaptureHandle&& other) noexcept;
    CaptureHandle& operator=(CaptureHandle&& other) noexcept;
    ~CaptureHandle();

    // Sends Stop and joins the thread; the sink's last event from the thread is Stopped. Safe to call twice.
    void stop();

    // The capture thread's command queue, for owners that stop without joining yet. Absent once stopped.
    const platform::Sender<CaptureCommand>* commands() const { return commands_ ? &*commands_ : nullptr; }

  private:
    std::optional<platform::Sender<CaptureCommand>> commands_;
    std::thread thread_;
};

// Starts a capture of the microphone that `preference` chooses at every open. Takes the preference and one
// reference each to the device layer and the sink, held until the thread ends. Fails with the first open's
// error unchanged (nothing reaches the sink then), with Io when the thread can't be created, or with
// AudioBackend "capture thread ended" when the thread died before it reported.
std::expected<CaptureHandle, CaptureError> start_capture(std::shared_ptr<platform::AudioDevices> devices,
                                                         DevicePreference preference,
                                                         std::shared_ptr<CaptureEventSink> sink,
                                                         ReopenSchedule schedule = {});

}  // namespace tarvik::capture

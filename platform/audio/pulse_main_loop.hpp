// What both of our PulseAudio clients (the audio device layer and the tap helper) do with a threaded main
// loop: hold its lock for a scope, wake its waiters, and wait for a condition with a bound.
//
// Threads: the lock and the wait are for threads other than the loop's own; signal is for the loop's
// callbacks.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

namespace tarvik::platform {

// Holds the loop's lock for the scope; nothing for a null loop.
class PulseLoopLock {
  public:
    explicit PulseLoopLock(pa_threaded_mainloop* loop);
    ~PulseLoopLock();
    PulseLoopLock(const PulseLoopLock&) = delete;
    PulseLoopLock& operator=(const PulseLoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// Wakes every thread waiting on the loop; `loop` is the pa_threaded_mainloop, as callbacks receive it.
void signal_pulse_loop(void* loop);

// Waits, with the loop's lock held, until `done` holds (read under the lock), `timeout` passes on the
// context's clock, or the context breaks (a broken connection answers nothing; its state change wakes the
// wait). Returns done().
bool wait_on_pulse_loop(pa_threaded_mainloop* loop, pa_context* context, std::chrono::microseconds timeout,
                        const std::function<bool()>& done);

}  // namespace tarvik::platform

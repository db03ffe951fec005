#include "platform/audio/pulse_main_loop.hpp"

namespace tarvik::platform {

PulseLoopLock::PulseLoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
    if (loop_ != nullptr) {
        pa_threaded_mainloop_lock(loop_);
    }
}

PulseLoopLock::~PulseLoopLock() {
    if (loop_ != nullptr) {
        pa_threaded_mainloop_unlock(loop_);
    }
}

void signal_pulse_loop(void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

bool wait_on_pulse_loop(pa_threaded_mainloop* loop, pa_context* context, std::chrono::microseconds timeout,
                        const std::function<bool()>& done) {
    if (done() || context == nullptr) {
        return done();
    }
    struct Timer {
        pa_threaded_mainloop* loop = nullptr;
        bool expired = false;
    } timer{loop, false};
    pa_time_event* event = pa_context_rttime_new(
        context, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()),
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            auto* expiring = static_cast<Timer*>(data);
            expiring->expired = true;
            signal_pulse_loop(expiring->loop);
        },
        &timer);
    while (!done() && !timer.expired && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        pa_threaded_mainloop_wait(loop);
    }
    if (event != nullptr) {
        pa_threaded_mainloop_get_api(loop)->time_free(event);
    }
    return done();
}

}  // namespace tarvik::platform

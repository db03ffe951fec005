/*
 * Plays a tap whose audio and failures come from the test, passing them to the sink registered by
 * start until stop or a failure clears it. One mutex guards the sink and the call log.
 */
#include "audio-tap/fake_tap_backend.hpp"

#include <utility>

namespace tarvik::tap {

std::vector<std::string> FakeTapBackend::calls() const {
    const std::lock_guard lock{mutex_};
    return calls_;
}

void FakeTapBackend::deliver(std::span<const float> mono) {
    const std::lock_guard lock{mutex_};
    if (sink_ != nullptr) {
        sink_->on_audio(std::as_bytes(mono));
    }
}

void FakeTapBackend::fail_device(std::string_view message) {
    const std::lock_guard lock{mutex_};
    if (sink_ != nullptr) {
        // The sink is cleared before the call, so a failure is reported once per start.
        std::exchange(sink_, nullptr)->on_device_failed(message);
    }
}

Result<std::string> FakeTapBackend::default_output_device() {
    log("default_output_device");
    return output_device;
}

Result<std::uint32_t> FakeTapBackend::open_tap() {
    log("open_tap");
    return tap_rate_hz;
}

Result<void> FakeTapBackend::start(TapSink& sink) {
    log("start");
    if (!start_result) {
        return start_result;
    }
    {
        const std::lock_guard lock{mutex_};
        sink_ = &sink;
    }
    // Runs after the lock is released, because the callback may call deliver, which takes the same
    // non-recursive mutex.
    if (on_started) {
        on_started();
    }
    return {};
}

void FakeTapBackend::stop() {
    log("stop");
    const std::lock_guard lock{mutex_};
    sink_ = nullptr;
}

void FakeTapBackend::log(std::string call) {
    const std::lock_guard lock{mutex_};
    calls_.push_back(std::move(call));
}

}  // namespace tarvik::tap

#include "audio-tap/fake_tap_backend.hpp"

namespace tarvik::tap {

std::vector<std::string> FakeTapBackend::calls() const {
    const std::lock_guard lock{mutex_};
    return calls_;
}

void FakeTapBackend::deliver(std::span<const float> interleaved) {
    const std::lock_guard lock{mutex_};
    if (running_) {
        sink_->on_audio(interleaved);
    }
}

void FakeTapBackend::fail_device(std::string_view message) {
    const std::lock_guard lock{mutex_};
    if (running_) {
        running_ = false;
        sink_->on_device_failed(message);
    }
}

Result<std::string> FakeTapBackend::default_output_device() {
    log("default_output_device");
    return output_device;
}

std::expected<void, PlatformStatus> FakeTapBackend::create_tap() {
    log("create_tap");
    return tap_result;
}

std::expected<void, PlatformStatus> FakeTapBackend::create_device() {
    log("create_device");
    return device_result;
}

std::optional<TapStreamFormat> FakeTapBackend::tap_format() {
    log("tap_format");
    return format;
}

std::expected<void, PlatformStatus> FakeTapBackend::create_io(TapSink& sink) {
    log("create_io");
    if (io_result) {
        const std::lock_guard lock{mutex_};
        sink_ = &sink;
    }
    return io_result;
}

std::expected<void, PlatformStatus> FakeTapBackend::start_device() {
    log("start_device");
    if (!start_result) {
        return start_result;
    }
    {
        const std::lock_guard lock{mutex_};
        running_ = true;
    }
    if (on_started) {
        on_started();
    }
    return {};
}

void FakeTapBackend::stop_device() {
    log("stop_device");
    const std::lock_guard lock{mutex_};
    running_ = false;
}

void FakeTapBackend::destroy_io() {
    log("destroy_io");
    const std::lock_guard lock{mutex_};
    sink_ = nullptr;
}

void FakeTapBackend::destroy_device() {
    log("destroy_device");
}

void FakeTapBackend::destroy_tap() {
    log("destroy_tap");
}

void FakeTapBackend::log(std::string call) {
    const std::lock_guard lock{mutex_};
    calls_.push_back(std::move(call));
}

}  // namespace tarvik::tap

// Doubles for tests and benchmarks of a capture stream's data callback itself: deliver() runs it directly, so
// nothing of a device layer is counted, and the sink keeps nothing.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "platform/audio/audio_devices.hpp"

namespace tarvik::capture {

// One device whose stream hands its data callback to the caller.
class CallbackDevices final : public platform::AudioDevices {
  public:
    using AudioError = platform::AudioError;
    using InputFormat = platform::InputFormat;

    explicit CallbackDevices(InputFormat format) : format_(format) {}

    std::expected<std::vector<platform::AudioDeviceId>, AudioError> devices() override { return {{"mic"}}; }
    std::expected<platform::AudioDeviceId, AudioError> default_input() override { return "mic"; }
    std::expected<std::string, AudioError> device_name(const platform::AudioDeviceId&) override {
        return "Mic";
    }
    std::expected<std::string, AudioError> device_uid(const platform::AudioDeviceId&) override { return ""; }
    bool offers_input(const platform::AudioDeviceId&) override { return true; }
    std::expected<InputFormat, AudioError> input_format(const platform::AudioDeviceId&) override {
        return format_;
    }
    std::expected<std::unique_ptr<platform::InputStream>, AudioError> build_input_stream(
        const platform::AudioDeviceId&, const InputFormat&, platform::InputDataCallback on_data,
        platform::StreamErrorCallback) override {
        on_data_ = std::move(on_data);
        return std::make_unique<Stream>();
    }

    void deliver(std::span<const std::byte> bytes) { on_data_({format_.sample_format, bytes}); }

  private:
    struct Stream final : platform::InputStream {
        std::expected<void, AudioError> start() override { return {}; }
    };
    InputFormat format_;
    platform::InputDataCallback on_data_;
};

// Counts the Samples events and frees them at once, allocating nothing itself.
class CountingSink final : public CaptureEventSink {
  public:
    void on_event(CaptureEvent event) override {
        if (std::holds_alternative<Samples>(event)) {
            ++samples_events;
        }
    }
    std::size_t samples_events = 0;
};

}  // namespace tarvik::capture

// In-memory audio device layer for tests: scripted devices and formats, blocks pushed in any format, stream
// errors fired on demand, failures injected per operation, and a log of the calls made.
//
// Threads: every method may be called from any thread. push() and fire_error() run the stream callbacks on
// the calling thread, one stream at a time, never while the double's own lock is held.
#pragma once

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_devices.hpp"

namespace tarvik::platform {

class AudioDevicesDouble final : public AudioDevices {
  public:
    struct Device {
        AudioDeviceId id;
        std::string name;
        std::string uid;
        bool offers_input = true;
        InputFormat format{48000, 2, SampleFormat::F32};
    };

    enum class Operation {
        Devices,
        DefaultInput,
        DeviceName,
        DeviceUid,
        InputFormat,
        BuildStream,
        StartStream
    };

    struct Call {
        Operation operation;
        AudioDeviceId device;  // empty for Devices and DefaultInput
        std::chrono::steady_clock::time_point at;
    };

    static constexpr int kAlways = std::numeric_limits<int>::max();

    // Appends a device to the end of the system's list (or replaces the one with the same id in place).
    void add_device(Device device);
    void remove_device(const AudioDeviceId& device);
    void set_format(const AudioDeviceId& device, InputFormat format);
    // The device that default_input() names, whether or not it exists; none makes default_input() fail.
    void set_default_input(std::optional<AudioDeviceId> device);
    // The next `times` calls of `operation` fail with `error`.
    void fail(Operation operation, AudioError error, int times = kAlways);
    void clear_failures();

    // Delivers a block to every started, open stream on `device`; returns how many received it.
    int push(const AudioDeviceId& device, const InputBlock& block);
    // Calls the error callback of every open stream on `device`; returns how many received it.
    int fire_error(const AudioDeviceId& device, const AudioError& error);
    // Open streams (built and not yet destroyed) on `device`, started or not.
    int open_streams(const AudioDeviceId& device) const;
    std::vector<Call> calls() const;

    std::expected<std::vector<AudioDeviceId>, AudioError> devices() override;
    std::expected<AudioDeviceId, AudioError> default_input() override;
    std::expected<std::string, AudioError> device_name(const AudioDeviceId& device) override;
    std::expected<std::string, AudioError> device_uid(const AudioDeviceId& device) override;
    bool offers_input(const AudioDeviceId& device) override;
    std::expected<InputFormat, AudioError> input_format(const AudioDeviceId& device) override;
    std::expected<std::unique_ptr<InputStream>, AudioError> build_input_stream(
        const AudioDeviceId& device, const InputFormat& format, InputDataCallback on_data,
        StreamErrorCallback on_error) override;

    struct StreamState;  // shared between the double and one stream

  private:
    // Logs the call and returns the injected failure, if any. Caller holds mutex_.
    std::optional<AudioError> enter(Operation operation, const AudioDeviceId& device);
    const Device* find(const AudioDeviceId& device) const;
    std::vector<std::shared_ptr<StreamState>> live_streams(const AudioDeviceId& device, bool started_only);

    struct Failure {
        AudioError error;
        int remaining;
    };

    mutable std::mutex mutex_;
    std::vector<Device> devices_;
    std::optional<AudioDeviceId> default_input_;
    std::map<Operation, Failure> failures_;
    std::vector<Call> calls_;
    std::vector<std::weak_ptr<StreamState>> streams_;
};

}  // namespace tarvik::platform

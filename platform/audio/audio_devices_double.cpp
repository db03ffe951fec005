#include "platform/audio/audio_devices_double.hpp"

#include <algorithm>

namespace tarvik::platform {

struct AudioDevicesDouble::StreamState {
    AudioDeviceId device;
    InputDataCallback on_data;
    StreamErrorCallback on_error;
    // Held while a callback runs and while the stream closes, so no callback outlives the stream.
    std::mutex callback_mutex;
    bool started = false;  // guarded by the double's mutex
    bool open = true;      // guarded by callback_mutex
};

namespace {

class StreamDouble final : public InputStream {
  public:
    StreamDouble(std::shared_ptr<AudioDevicesDouble::StreamState> state,
                 std::function<std::expected<void, AudioError>()> start)
        : state_(std::move(state)), start_(std::move(start)) {}
    ~StreamDouble() override {
        std::lock_guard lock(state_->callback_mutex);
        state_->open = false;
    }
    std::expected<void, AudioError> start() override { return start_(); }

  private:
    std::shared_ptr<AudioDevicesDouble::StreamState> state_;
    std::function<std::expected<void, AudioError>()> start_;
};

}  // namespace

void AudioDevicesDouble::add_device(Device device) {
    std::lock_guard lock(mutex_);
    auto same = std::ranges::find(devices_, device.id, &Device::id);
    if (same != devices_.end()) {
        *same = std::move(device);
    } else {
        devices_.push_back(std::move(device));
    }
}

void AudioDevicesDouble::remove_device(const AudioDeviceId& device) {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [&](const Device& d) { return d.id == device; });
}

void AudioDevicesDouble::set_format(const AudioDeviceId& device, InputFormat format) {
    std::lock_guard lock(mutex_);
    for (auto& d : devices_) {
        if (d.id == device) {
            d.format = format;
        }
    }
}

void AudioDevicesDouble::set_default_input(std::optional<AudioDeviceId> device) {
    std::lock_guard lock(mutex_);
    default_input_ = std::move(device);
}

void AudioDevicesDouble::fail(Operation operation, AudioError error, int times) {
    std::lock_guard lock(mutex_);
    failures_[operation] = Failure{std::move(error), times};
}

void AudioDevicesDouble::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

std::vector<std::shared_ptr<AudioDevicesDouble::StreamState>> AudioDevicesDouble::live_streams(
    const AudioDeviceId& device, bool started_only) {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<StreamState>> live;
    for (const auto& weak : streams_) {
        auto stream = weak.lock();
        if (stream && stream->device == device && (stream->started || !started_only)) {
            live.push_back(stream);
        }
    }
    return live;
}

int AudioDevicesDouble::push(const AudioDeviceId& device, const InputBlock& block) {
    int delivered = 0;
    for (const auto& stream : live_streams(device, true)) {
        std::lock_guard lock(stream->callback_mutex);
        if (!stream->open) {
            continue;
        }
        stream->on_data(block);
        ++delivered;
    }
    return delivered;
}

int AudioDevicesDouble::fire_error(const AudioDeviceId& device, const AudioError& error) {
    int delivered = 0;
    for (const auto& stream : live_streams(device, false)) {
        std::lock_guard lock(stream->callback_mutex);
        if (!stream->open) {
            continue;
        }
        stream->on_error(error);
        ++delivered;
    }
    return delivered;
}

int AudioDevicesDouble::open_streams(const AudioDeviceId& device) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::ranges::count_if(streams_, [&](const auto& weak) {
        auto stream = weak.lock();
        return stream && stream->device == device;
    }));
}

std::vector<AudioDevicesDouble::Call> AudioDevicesDouble::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<AudioError> AudioDevicesDouble::enter(Operation operation, const AudioDeviceId& device) {
    calls_.push_back(Call{operation, device, std::chrono::steady_clock::now()});
    auto failure = failures_.find(operation);
    if (failure == failures_.end() || failure->second.remaining <= 0) {
        return std::nullopt;
    }
    if (failure->second.remaining != kAlways) {
        --failure->second.remaining;
    }
    return failure->second.error;
}

const AudioDevicesDouble::Device* AudioDevicesDouble::find(const AudioDeviceId& device) const {
    auto it = std::ranges::find(devices_, device, &Device::id);
    return it == devices_.end() ? nullptr : &*it;
}

namespace {
AudioError no_such_device() {
    return AudioError{AudioErrorKind::DeviceNotAvailable, "No such device"};
}
}  // namespace

std::expected<std::vector<AudioDeviceId>, AudioError> AudioDevicesDouble::devices() {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::Devices, {})) {
        return std::unexpected(*failure);
    }
    std::vector<AudioDeviceId> ids;
    ids.reserve(devices_.size());
    for (const auto& d : devices_) {
        ids.push_back(d.id);
    }
    return ids;
}

std::expected<AudioDeviceId, AudioError> AudioDevicesDouble::default_input() {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::DefaultInput, {})) {
        return std::unexpected(*failure);
    }
    if (!default_input_) {
        return std::unexpected(AudioError{AudioErrorKind::Other, std::nullopt});
    }
    return *default_input_;
}

std::expected<std::string, AudioError> AudioDevicesDouble::device_name(const AudioDeviceId& device) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::DeviceName, device)) {
        return std::unexpected(*failure);
    }
    const Device* d = find(device);
    if (d == nullptr) {
        return std::unexpected(no_such_device());
    }
    return d->name;
}

std::expected<std::string, AudioError> AudioDevicesDouble::device_uid(const AudioDeviceId& device) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::DeviceUid, device)) {
        return std::unexpected(*failure);
    }
    const Device* d = find(device);
    if (d == nullptr) {
        return std::unexpected(no_such_device());
    }
    return d->uid;
}

bool AudioDevicesDouble::offers_input(const AudioDeviceId& device) {
    std::lock_guard lock(mutex_);
    const Device* d = find(device);
    return d != nullptr && d->offers_input;
}

std::expected<InputFormat, AudioError> AudioDevicesDouble::input_format(const AudioDeviceId& device) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::InputFormat, device)) {
        return std::unexpected(*failure);
    }
    const Device* d = find(device);
    if (d == nullptr) {
        return std::unexpected(no_such_device());
    }
    return d->format;
}

std::expected<std::unique_ptr<InputStream>, AudioError> AudioDevicesDouble::build_input_stream(
    const AudioDeviceId& device, const InputFormat& format, InputDataCallback on_data,
    StreamErrorCallback on_error) {
    std::lock_guard lock(mutex_);
    if (auto failure = enter(Operation::BuildStream, device)) {
        return std::unexpected(*failure);
    }
    const Device* d = find(device);
    if (d == nullptr) {
        return std::unexpected(no_such_device());
    }
    if (format != d->format) {
        return std::unexpected(AudioError{AudioErrorKind::UnsupportedConfiguration, {}});
    }
    auto state = std::make_shared<StreamState>();
    state->device = device;
    state->on_data = std::move(on_data);
    state->on_error = std::move(on_error);
    std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
    streams_.push_back(state);
    auto start = [this, state, device]() -> std::expected<void, AudioError> {
        std::lock_guard start_lock(mutex_);
        if (auto failure = enter(Operation::StartStream, device)) {
            return std::unexpected(*failure);
        }
        state->started = true;
        return {};
    };
    return std::make_unique<StreamDouble>(state, std::move(start));
}

}  // namespace tarvik::platform

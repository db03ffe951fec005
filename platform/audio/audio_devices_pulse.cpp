// PulseAudio backend of the audio device layer. Sources are the devices: the id and UID are the source's
// name, the display name its description. Monitor sources (the loopback of an output) are devices but not
// inputs.
//
// One threaded main loop runs every callback. Callers take the loop lock, start an operation and wait on the
// loop's condition for its reply, never longer than the reply timeout: a server that accepts the connection
// and then says nothing must not hang the capture thread or the command layer.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/audio/audio_devices_pulse.hpp"
#include "platform/audio/pulse_main_loop.hpp"
#include "platform/audio/pulse_record_stream.hpp"

namespace tarvik::platform {
namespace {

class PulseInputStream;

// Facts of one source, as read in one reply.
struct SourceFacts {
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;
    std::string description;
    bool is_monitor = false;
    pa_sample_spec spec{};
    pa_channel_map channel_map{};
};

SourceFacts facts_of(const pa_source_info& info) {
    SourceFacts facts;
    facts.index = info.index;
    facts.name = info.name != nullptr ? info.name : "";
    facts.description =
        info.description != nullptr && info.description[0] != '\0' ? info.description : facts.name;
    facts.is_monitor = info.monitor_of_sink != PA_INVALID_INDEX;
    facts.spec = info.sample_spec;
    facts.channel_map = info.channel_map;
    return facts;
}

// The sample format this layer reports for a source. Formats our conversion table lacks are mapped to one it
// has, and the server converts losslessly (byte order, packed 24-bit) or by decoding (A-law, mu-law).
SampleFormat reported_format(pa_sample_format_t format) {
    switch (format) {
        case PA_SAMPLE_U8:
            return SampleFormat::U8;
        case PA_SAMPLE_S16LE:
        case PA_SAMPLE_S16BE:
        case PA_SAMPLE_ALAW:
        case PA_SAMPLE_ULAW:
            return SampleFormat::I16;
        case PA_SAMPLE_S24LE:
        case PA_SAMPLE_S24BE:
        case PA_SAMPLE_S24_32LE:
        case PA_SAMPLE_S24_32BE:
            return SampleFormat::I24In32;
        case PA_SAMPLE_S32LE:
        case PA_SAMPLE_S32BE:
            return SampleFormat::I32;
        case PA_SAMPLE_FLOAT32LE:
        case PA_SAMPLE_FLOAT32BE:
            return SampleFormat::F32;
        default:
            return SampleFormat::Unsupported;
    }
}

std::optional<pa_sample_format_t> pulse_format(SampleFormat format) {
    switch (format) {
        case SampleFormat::U8:
            return PA_SAMPLE_U8;
        case SampleFormat::I16:
            return PA_SAMPLE_S16NE;
        case SampleFormat::I24In32:
            return PA_SAMPLE_S24_32NE;
        case SampleFormat::I32:
            return PA_SAMPLE_S32NE;
        case SampleFormat::F32:
            return PA_SAMPLE_FLOAT32NE;
        default:
            return std::nullopt;
    }
}

AudioError no_such_device() {
    return AudioError{AudioErrorKind::DeviceNotAvailable, "No such device"};
}

class PulseAudioDevices final : public AudioDevices, public std::enable_shared_from_this<PulseAudioDevices> {
  public:
    explicit PulseAudioDevices(PulseOptions options) : options_(std::move(options)) {
        loop_ = pa_threaded_mainloop_new();
        if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }

    ~PulseAudioDevices() override {
        if (loop_ == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(loop_);
        drop_context();
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    std::expected<std::vector<AudioDeviceId>, AudioError> devices() override {
        auto sources = list_sources();
        if (!sources) {
            return std::unexpected(sources.error());
        }
        std::vector<AudioDeviceId> ids;
        for (const auto& source : *sources) {
            ids.push_back(source.name);
        }
        return ids;
    }

    std::expected<AudioDeviceId, AudioError> default_input() override {
        Lock lock(loop_);
        if (auto ready = connect(); !ready) {
            return std::unexpected(ready.error());
        }
        struct Reply {
            bool done = false;
            std::string name;
        } reply;
        auto on_info = [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* r = static_cast<std::pair<Reply*, pa_threaded_mainloop*>*>(userdata);
            if (info != nullptr && info->default_source_name != nullptr) {
                r->first->name = info->default_source_name;
            }
            r->first->done = true;
            pa_threaded_mainloop_signal(r->second, 0);
        };
        std::pair<Reply*, pa_threaded_mainloop*> userdata{&reply, loop_};
        if (auto waited =
                run(pa_context_get_server_info(context_, on_info, &userdata), [&] { return reply.done; });
            !waited) {
            return std::unexpected(waited.error());
        }
        if (reply.name.empty()) {
            return std::unexpected(AudioError{AudioErrorKind::Other, std::nullopt});
        }
        // A monitor is the loopback of an output, never a microphone, even when the server makes it the
        // default.
        auto facts = source_locked(reply.name);
        if (!facts) {
            return std::unexpected(facts.error());
        }
        if (facts->is_monitor) {
            return std::unexpected(
                AudioError{AudioErrorKind::Other,
                           "the system's default input is the monitor of an output, not a microphone"});
        }
        return reply.name;
    }

    std::expected<std::string, AudioError> device_name(const AudioDeviceId& device) override {
        auto facts = source(device);
        if (!facts) {
            return std::unexpected(facts.error());
        }
        return facts->description;
    }

    std::expected<std::string, AudioError> device_uid(const AudioDeviceId& device) override {
        auto facts = source(device);
        if (!facts) {
            return std::unexpected(facts.error());
        }
        return facts->name;
    }

    bool offers_input(const AudioDeviceId& device) override {
        auto facts = source(device);
        return facts && !facts->is_monitor;
    }

    std::expected<InputFormat, AudioError> input_format(const AudioDeviceId& device) override {
        auto facts = source(device);
        if (!facts) {
            return std::unexpected(facts.error());
        }
        return InputFormat{facts->spec.rate, facts->spec.channels, reported_format(facts->spec.format)};
    }

    std::expected<std::unique_ptr<InputStream>, AudioError> build_input_stream(
        const AudioDeviceId& device, const InputFormat& format, InputDataCallback on_data,
        StreamErrorCallback on_error) override;

    // The stream registry and helpers below are used with the loop lock held.
    using Lock = PulseLoopLock;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }
    void add_stream(PulseInputStream* stream) { streams_.push_back(stream); }
    void remove_stream(PulseInputStream* stream) { std::erase(streams_, stream); }

    // Waits until `done` holds, at most the reply timeout. Caller holds the loop lock; `done` is read under
    // it.
    bool wait_until(const std::function<bool()>& done) {
        return wait_on_pulse_loop(loop_, context_, std::chrono::milliseconds(options_.reply_timeout_ms),
                                  done);
    }

    AudioError timeout_error() const {
        return AudioError{
            AudioErrorKind::HostNotAvailable,
            "The audio server did not answer within " + std::to_string(options_.reply_timeout_ms) + " ms"};
    }

    std::uint32_t fragment_ms() const { return options_.fragment_ms; }
    std::chrono::milliseconds reply_timeout() const {
        return std::chrono::milliseconds(options_.reply_timeout_ms);
    }

  private:
    // Connects the context when it is not ready. Caller holds the loop lock.
    std::expected<void, AudioError> connect() {
        if (loop_ == nullptr) {
            return std::unexpected(AudioError{AudioErrorKind::ResourceLimit, "No main loop"});
        }
        if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY) {
            return {};
        }
        drop_context();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tarvik");
        if (context_ == nullptr) {
            return std::unexpected(AudioError{AudioErrorKind::ResourceLimit, "No context"});
        }
        pa_context_set_state_callback(
            context_, [](pa_context*, void* loop) { signal_pulse_loop(loop); }, loop_);
        const char* server = options_.server.empty() ? nullptr : options_.server.c_str();
        if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            AudioError error = error_from_pa(pa_context_errno(context_));
            error.kind = AudioErrorKind::HostNotAvailable;
            drop_context();
            return std::unexpected(error);
        }
        auto settled = [this] {
            pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        };
        if (!wait_until(settled)) {
            drop_context();
            return std::unexpected(timeout_error());
        }
        if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            AudioError error = error_from_pa(pa_context_errno(context_));
            error.kind = AudioErrorKind::HostNotAvailable;
            drop_context();
            return std::unexpected(error);
        }
        pa_context_set_subscribe_callback(context_, &PulseAudioDevices::on_server_event, this);
        pa_operation* subscribing =
            pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr);
        if (subscribing != nullptr) {
            pa_operation_unref(subscribing);
        }
        return {};
    }

    void drop_context() {
        if (context_ == nullptr) {
            return;
        }
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    // Runs one operation to its end (bounded). Caller holds the loop lock and has connected.
    std::expected<void, AudioError> run(pa_operation* operation, const std::function<bool()>& done) {
        if (operation == nullptr) {
            return std::unexpected(error_from_pa(pa_context_errno(context_)));
        }
        bool finished = wait_until(done);
        if (!finished) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
        if (!finished) {
            AudioError error = timeout_error();
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                error = error_from_pa(pa_context_errno(context_));
                error.kind = AudioErrorKind::HostNotAvailable;
            }
            // The connection is broken or in an unknown state; the next call starts afresh.
            drop_context();
            return std::unexpected(error);
        }
        return {};
    }

    struct SourceReply {
        pa_threaded_mainloop* loop;
        bool done = false;
        std::vector<SourceFacts> sources;
    };

    static void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* reply = static_cast<SourceReply*>(userdata);
        if (eol != 0) {
            reply->done = true;
            pa_threaded_mainloop_signal(reply->loop, 0);
            return;
        }
        if (info != nullptr) {
            reply->sources.push_back(facts_of(*info));
        }
    }

    std::expected<std::vector<SourceFacts>, AudioError> list_sources() {
        Lock lock(loop_);
        if (auto ready = connect(); !ready) {
            return std::unexpected(ready.error());
        }
        SourceReply reply{loop_, false, {}};
        auto waited =
            run(pa_context_get_source_info_list(context_, &on_source, &reply), [&] { return reply.done; });
        if (!waited) {
            return std::unexpected(waited.error());
        }
        return std::move(reply.sources);
    }

    std::expected<SourceFacts, AudioError> source(const AudioDeviceId& device) {
        Lock lock(loop_);
        if (auto ready = connect(); !ready) {
            return std::unexpected(ready.error());
        }
        return source_locked(device);
    }

    std::expected<SourceFacts, AudioError> source_locked(const AudioDeviceId& device) {
        SourceReply reply{loop_, false, {}};
        auto waited = run(pa_context_get_source_info_by_name(context_, device.c_str(), &on_source, &reply),
                          [&] { return reply.done; });
        if (!waited) {
            return std::unexpected(waited.error());
        }
        if (reply.sources.empty()) {
            return std::unexpected(no_such_device());
        }
        return reply.sources.front();
    }

    static void on_server_event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                                void* userdata);
    static void on_changed_source(pa_context*, const pa_source_info* info, int eol, void* userdata);

    PulseOptions options_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::vector<PulseInputStream*> streams_;  // open streams, for the server's source events
};

class PulseInputStream final : public InputStream {
  public:
    PulseInputStream(std::shared_ptr<PulseAudioDevices> owner, InputFormat format, std::uint32_t source_index,
                     InputDataCallback on_data, StreamErrorCallback on_error)
        : owner_(std::move(owner)),
          format_(format),
          source_index_(source_index),
          on_data_(std::move(on_data)),
          on_error_(std::move(on_error)) {
        record_.emplace(owner_->loop(), owner_->context(), Log("audio"), "microphone audio lost");
    }

    ~PulseInputStream() override {
        PulseAudioDevices::Lock lock(owner_->loop());
        owner_->remove_stream(this);
        record_.reset();
    }

    // Connects the record stream (corked). Caller holds the loop lock.
    std::expected<void, AudioError> connect(const AudioDeviceId& device,
                                            pa_sample_format_t pulse_sample_format,
                                            const pa_channel_map& channel_map) {
        const pa_sample_spec spec{pulse_sample_format, format_.rate_hz,
                                  static_cast<std::uint8_t>(format_.channels)};
        // The source's own channel map, so the server passes its channels through unmixed.
        const pa_channel_map* map = channel_map.channels == spec.channels ? &channel_map : nullptr;
        PulseRecordStream::Settings settings{
            .stream_name = "Tarvik microphone",
            .spec = spec,
            .channel_map = map,
            .fragment_duration = std::chrono::milliseconds(owner_->fragment_ms()),
            .reply_timeout = owner_->reply_timeout(),
        };
        PulseRecordStream::Callbacks callbacks{
            .on_data =
                [this](std::span<const std::byte> bytes) {
                    on_data_(InputBlock{format_.sample_format, bytes});
                },
            .on_failed =
                [this](const AudioError&) {
                    report(AudioError{AudioErrorKind::DeviceNotAvailable, "Device disconnected"});
                },
            .on_overflow =
                [this] {
                    on_error_(AudioError{AudioErrorKind::BufferXrun, {}});
                },
        };
        return record_->connect(device, settings, std::move(callbacks));
    }

    std::expected<void, AudioError> start() override {
        PulseAudioDevices::Lock lock(owner_->loop());
        return record_->start();
    }

    std::uint32_t source_index() const { return source_index_; }
    std::uint32_t rate_hz() const { return format_.rate_hz; }

    // Reports the device gone or changed once; the owner rebuilds the stream after that.
    void report(const AudioError& error) {
        if (reported_) {
            return;
        }
        reported_ = true;
        on_error_(error);
    }

  private:
    std::shared_ptr<PulseAudioDevices> owner_;  // keeps the main loop alive while the stream exists
    InputFormat format_;
    std::uint32_t source_index_;
    InputDataCallback on_data_;
    StreamErrorCallback on_error_;
    bool reported_ = false;
    std::optional<PulseRecordStream> record_;  // made and ended with the loop's lock held
};

void PulseAudioDevices::on_server_event(pa_context* context, pa_subscription_event_type_t type,
                                        std::uint32_t index, void* userdata) {
    auto* self = static_cast<PulseAudioDevices*>(userdata);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) {
        return;
    }
    auto event = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (event == PA_SUBSCRIPTION_EVENT_REMOVE) {
        for (auto* stream : std::vector(self->streams_)) {
            if (stream->source_index() == index) {
                stream->report(AudioError{AudioErrorKind::DeviceNotAvailable, "Device disconnected"});
            }
        }
    } else if (event == PA_SUBSCRIPTION_EVENT_CHANGE &&
               std::ranges::any_of(self->streams_, [&](auto* s) { return s->source_index() == index; })) {
        pa_operation* reading = pa_context_get_source_info_by_index(context, index, &on_changed_source, self);
        if (reading != nullptr) {
            pa_operation_unref(reading);
        }
    }
}

void PulseAudioDevices::on_changed_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    if (eol != 0 || info == nullptr) {
        return;
    }
    auto* self = static_cast<PulseAudioDevices*>(userdata);
    for (auto* stream : std::vector(self->streams_)) {
        if (stream->source_index() == info->index && stream->rate_hz() != info->sample_spec.rate) {
            stream->report(AudioError{AudioErrorKind::StreamInvalidated, "Device sample rate changed"});
        }
    }
}

std::expected<std::unique_ptr<InputStream>, AudioError> PulseAudioDevices::build_input_stream(
    const AudioDeviceId& device, const InputFormat& format, InputDataCallback on_data,
    StreamErrorCallback on_error) {
    auto pulse_sample_format = pulse_format(format.sample_format);
    if (!pulse_sample_format) {
        return std::unexpected(AudioError{AudioErrorKind::UnsupportedConfiguration, {}});
    }
    Lock lock(loop_);
    if (auto ready = connect(); !ready) {
        return std::unexpected(ready.error());
    }
    auto facts = source_locked(device);
    if (!facts) {
        return std::unexpected(facts.error());
    }
    auto stream = std::make_unique<PulseInputStream>(shared_from_this(), format, facts->index,
                                                     std::move(on_data), std::move(on_error));
    add_stream(stream.get());
    if (auto connected = stream->connect(device, *pulse_sample_format, facts->channel_map); !connected) {
        return std::unexpected(connected.error());
    }
    return stream;
}

}  // namespace

std::shared_ptr<AudioDevices> make_pulse_audio_devices(PulseOptions options) {
    return std::make_shared<PulseAudioDevices>(std::move(options));
}

}  // namespace tarvik::platform

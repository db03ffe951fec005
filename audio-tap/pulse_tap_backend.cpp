#include "audio-tap/pulse_tap_backend.hpp"

#include <pulse/pulseaudio.h>
#include <cstring>
#include <string>
#include <utility>

#include "platform/audio/pulse_main_loop.hpp"

namespace tarvik::tap {
namespace {

// What the server answers to the two queries of the default output.
struct DefaultSinkQuery {
    pa_threaded_mainloop* mainloop = nullptr;
    std::optional<std::string> name;
    std::string monitor_source;
    std::uint32_t rate_hz = 0;
};

void on_server_info(pa_context*, const pa_server_info* info, void* data) {
    auto* query = static_cast<DefaultSinkQuery*>(data);
    if (info != nullptr && info->default_sink_name != nullptr) {
        query->name = info->default_sink_name;
    }
    platform::signal_pulse_loop(query->mainloop);
}

void on_sink_info(pa_context*, const pa_sink_info* info, int /*end_of_list*/, void* data) {
    auto* query = static_cast<DefaultSinkQuery*>(data);
    if (info != nullptr && info->monitor_source_name != nullptr) {
        query->monitor_source = info->monitor_source_name;
        query->rate_hz = info->sample_spec.rate;
    }
    platform::signal_pulse_loop(query->mainloop);
}

}  // namespace

PulseTapBackend::~PulseTapBackend() {
    if (mainloop_ == nullptr) {
        return;
    }
    {
        const platform::PulseLoopLock lock{mainloop_};
        if (stream_ != nullptr) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            holes_.unwatch(stream_);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

bool PulseTapBackend::wait_for(const std::function<bool()>& done) {
    return platform::wait_on_pulse_loop(
        mainloop_, context_, std::chrono::duration_cast<std::chrono::microseconds>(setup_timeout), done);
}

bool PulseTapBackend::complete(pa_operation* operation) {
    if (operation == nullptr) {
        return false;
    }
    const bool ended = wait_for([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!ended) {
        pa_operation_cancel(operation);  // its callback must not run once the caller's state is gone
    }
    pa_operation_unref(operation);
    return ended;
}

std::string PulseTapBackend::last_error() const {
    return pa_strerror(pa_context_errno(context_));
}

Result<std::string> PulseTapBackend::default_output_device() {
    const std::string no_answer =
        "the audio server did not answer within " + std::to_string(setup_timeout.count()) + " s";
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr) {
        return std::unexpected("could not make the audio client's main loop");
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "TarvikAudioTap");
    if (context_ == nullptr || pa_threaded_mainloop_start(mainloop_) < 0) {
        return std::unexpected("could not start the audio client");
    }
    const platform::PulseLoopLock lock{mainloop_};
    pa_context_set_state_callback(
        context_, [](pa_context*, void* mainloop) { platform::signal_pulse_loop(mainloop); }, mainloop_);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return std::unexpected("no audio server: " + last_error());
    }
    const bool settled = wait_for([&] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled) {
        return std::unexpected(no_answer);
    }
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        return std::unexpected("no audio server: " + last_error());
    }

    DefaultSinkQuery query;
    query.mainloop = mainloop_;
    if (!complete(pa_context_get_server_info(context_, on_server_info, &query))) {
        return std::unexpected(no_answer);
    }
    if (!query.name) {
        return std::unexpected("the audio server has no default output");
    }
    if (!complete(pa_context_get_sink_info_by_name(context_, query.name->c_str(), on_sink_info, &query))) {
        return std::unexpected(no_answer);
    }
    if (query.monitor_source.empty()) {
        return std::unexpected("the default output " + *query.name + " has no monitor to record from");
    }
    monitor_source_ = query.monitor_source;
    sink_rate_hz_ = query.rate_hz;
    return std::move(*query.name);
}

Result<std::uint32_t> PulseTapBackend::open_tap() {
    const platform::PulseLoopLock lock{mainloop_};
    const pa_sample_spec spec{.format = PA_SAMPLE_FLOAT32NE, .rate = sink_rate_hz_, .channels = 1};
    pa_channel_map mono;
    pa_channel_map_init_mono(&mono);
    stream_ = pa_stream_new(context_, "Tarvik system audio", &spec, &mono);
    if (stream_ == nullptr) {
        return std::unexpected(last_error());
    }
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { static_cast<PulseTapBackend*>(self)->report_stream_failure(); },
        this);
    pa_stream_set_read_callback(
        stream_,
        [](pa_stream*, std::size_t, void* self) { static_cast<PulseTapBackend*>(self)->read_available(); },
        this);
    holes_.watch(stream_);
    const auto fragment_us = std::chrono::duration_cast<std::chrono::microseconds>(fragment_duration).count();
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xFF, sizeof attributes);  // (uint32_t)-1 everywhere: the server's defaults
    attributes.fragsize =
        static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(fragment_us), &spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream_, monitor_source_.c_str(), &attributes, flags) < 0) {
        return std::unexpected(last_error());
    }
    const bool settled = wait_for([&] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled) {
        return std::unexpected(pa_strerror(PA_ERR_TIMEOUT));
    }
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return std::unexpected(last_error());
    }
    return sink_rate_hz_;
}

Result<void> PulseTapBackend::start(TapSink& sink) {
    const platform::PulseLoopLock lock{mainloop_};
    sink_ = &sink;
    struct Uncork {
        pa_threaded_mainloop* mainloop = nullptr;
        bool succeeded = false;
    } uncork{.mainloop = mainloop_};
    const bool ended = complete(pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* data) {
            auto* answer = static_cast<Uncork*>(data);
            answer->succeeded = success != 0;
            platform::signal_pulse_loop(answer->mainloop);
        },
        &uncork));
    if (!ended || !uncork.succeeded) {
        sink_ = nullptr;
        return std::unexpected(ended ? last_error() : pa_strerror(PA_ERR_TIMEOUT));
    }
    return {};
}

void PulseTapBackend::stop() {
    // The callbacks run on the main loop's thread with its lock held, so once the lock is ours none is
    // running, and with them removed none follows.
    const platform::PulseLoopLock lock{mainloop_};
    sink_ = nullptr;
    if (stream_ == nullptr) {
        return;
    }
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (pa_operation* cork = pa_stream_cork(stream_, 1, nullptr, nullptr)) {
        pa_operation_unref(cork);
    }
}

void PulseTapBackend::read_available() {
    while (pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        // No data with a size is a hole in the stream: nothing to convert.
        holes_.peeked(stream_, data, bytes);
        if (data != nullptr && sink_ != nullptr) {
            cycle_.resize(bytes / sizeof(float));
            std::memcpy(cycle_.data(), data, cycle_.size() * sizeof(float));
            sink_->on_audio(cycle_);
        }
        pa_stream_drop(stream_);
    }
}

void PulseTapBackend::report_stream_failure() {
    platform::signal_pulse_loop(mainloop_);  // set-up may be waiting for this state
    if (sink_ == nullptr || PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
        return;
    }
    std::exchange(sink_, nullptr)->on_device_failed("the system-audio stream failed: " + last_error());
}

}  // namespace tarvik::tap

#include "audio-tap/pulse_tap_backend.hpp"

#include <pulse/pulseaudio.h>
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
        stream_.reset();
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

bool PulseTapBackend::complete(pa_operation* operation) {
    if (operation == nullptr) {
        return false;
    }
    const bool ended = platform::wait_on_pulse_loop(mainloop_, context_, setup_timeout, [&] {
        return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
    });
    if (!ended) {
        pa_operation_cancel(operation);  // its callback must not run once the caller's state is gone
    }
    pa_operation_unref(operation);
    return ended;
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
        return std::unexpected(std::string{"no audio server: "} + pa_strerror(pa_context_errno(context_)));
    }
    const bool settled = platform::wait_on_pulse_loop(mainloop_, context_, setup_timeout, [&] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled) {
        return std::unexpected(no_answer);
    }
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        return std::unexpected(std::string{"no audio server: "} + pa_strerror(pa_context_errno(context_)));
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
    pa_channel_map mono;
    pa_channel_map_init_mono(&mono);
    const platform::PulseRecordStream::Settings settings{
        .stream_name = "Tarvik system audio",
        .spec = {.format = PA_SAMPLE_FLOAT32NE, .rate = sink_rate_hz_, .channels = 1},
        .channel_map = &mono,
        .fragment_duration = fragment_duration,
        .reply_timeout = setup_timeout,
    };
    stream_.emplace(mainloop_, context_, platform::Log("tap"), "system audio lost");
    auto connected =
        stream_->connect(monitor_source_, settings,
                         {.on_data = [this](std::span<const std::byte> bytes) { deliver(bytes); },
                          .on_failed = [this](const platform::AudioError& error) { report_failure(error); },
                          .on_overflow = {}});
    if (!connected) {
        return std::unexpected(connected.error().text());
    }
    return sink_rate_hz_;
}

Result<void> PulseTapBackend::start(TapSink& sink) {
    const platform::PulseLoopLock lock{mainloop_};
    sink_ = &sink;
    if (auto started = stream_->start(); !started) {
        sink_ = nullptr;
        return std::unexpected(started.error().text());
    }
    return {};
}

void PulseTapBackend::stop() {
    const platform::PulseLoopLock lock{mainloop_};
    sink_ = nullptr;
    stream_->stop();
}

void PulseTapBackend::deliver(std::span<const std::byte> bytes) {
    if (sink_ != nullptr) {
        sink_->on_audio(bytes);
    }
}

void PulseTapBackend::report_failure(const platform::AudioError& error) {
    if (sink_ != nullptr) {
        std::exchange(sink_, nullptr)->on_device_failed("the system-audio stream failed: " + error.text());
    }
}

}  // namespace tarvik::tap

#include "platform/audio/pulse_record_stream.hpp"

#include <algorithm>

#include "platform/audio/pulse_main_loop.hpp"

namespace tarvik::platform {

AudioError error_from_pa(int pa_error) {
    AudioErrorKind kind = AudioErrorKind::BackendSpecific;
    switch (pa_error) {
        case PA_ERR_NOENTITY:
        case PA_ERR_KILLED:
            kind = AudioErrorKind::DeviceNotAvailable;
            break;
        case PA_ERR_ACCESS:
        case PA_ERR_AUTHKEY:
            kind = AudioErrorKind::PermissionDenied;
            break;
        case PA_ERR_NOTSUPPORTED:
            kind = AudioErrorKind::UnsupportedConfiguration;
            break;
        case PA_ERR_NOTIMPLEMENTED:
            kind = AudioErrorKind::UnsupportedOperation;
            break;
        case PA_ERR_INVALID:
            kind = AudioErrorKind::InvalidArgument;
            break;
        case PA_ERR_BUSY:
            kind = AudioErrorKind::DeviceBusy;
            break;
        case PA_ERR_TOOLARGE:
            kind = AudioErrorKind::ResourceLimit;
            break;
        case PA_ERR_CONNECTIONREFUSED:
        case PA_ERR_CONNECTIONTERMINATED:
        case PA_ERR_TIMEOUT:
            kind = AudioErrorKind::HostNotAvailable;
            break;
        default:
            break;
    }
    return AudioError{kind, pa_strerror(pa_error)};
}

void deliver_fragment(const void* data, std::size_t bytes, std::span<const std::byte> silence,
                      const RecordDataCallback& deliver) {
    if (data != nullptr) {
        deliver(std::span(static_cast<const std::byte*>(data), bytes));
        return;
    }
    while (bytes > 0 && !silence.empty()) {
        const std::size_t piece = std::min(bytes, silence.size());
        deliver(silence.first(piece));
        bytes -= piece;
    }
}

PulseRecordStream::PulseRecordStream(pa_threaded_mainloop* loop, pa_context* context, Log log,
                                     std::string lost_what)
    : loop_(loop), context_(context), holes_(log, std::move(lost_what)) {}

PulseRecordStream::~PulseRecordStream() {
    if (stream_ == nullptr) {
        return;
    }
    remove_callbacks();
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

std::expected<void, AudioError> PulseRecordStream::connect(const std::string& source,
                                                           const Settings& settings, Callbacks callbacks) {
    if (!pa_sample_spec_valid(&settings.spec)) {
        return std::unexpected(AudioError{AudioErrorKind::UnsupportedConfiguration, {}});
    }
    reply_timeout_ = settings.reply_timeout;
    callbacks_ = std::move(callbacks);
    stream_ = pa_stream_new(context_, settings.stream_name.c_str(), &settings.spec, settings.channel_map);
    if (stream_ == nullptr) {
        return std::unexpected(error_from_pa(pa_context_errno(context_)));
    }
    pa_stream_set_state_callback(stream_, &PulseRecordStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseRecordStream::on_readable, this);
    pa_stream_set_overflow_callback(stream_, &PulseRecordStream::on_overflow, this);
    holes_.watch(stream_);

    const auto fragment_us =
        std::chrono::duration_cast<std::chrono::microseconds>(settings.fragment_duration);
    const std::size_t fragment_bytes =
        pa_usec_to_bytes(static_cast<pa_usec_t>(fragment_us.count()), &settings.spec);
    // Unsigned 8-bit samples are silent at their midpoint; the linear formats we record are silent at zero.
    silence_.assign(std::max(fragment_bytes, pa_frame_size(&settings.spec)),
                    settings.spec.format == PA_SAMPLE_U8 ? std::byte{0x80} : std::byte{0});

    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq =
        static_cast<std::uint32_t>(-1);  // the server's defaults
    attributes.fragsize = static_cast<std::uint32_t>(fragment_bytes);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                      PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(stream_, source.c_str(), &attributes, flags) < 0) {
        return std::unexpected(error_from_pa(pa_context_errno(context_)));
    }
    const bool settled = wait_on_pulse_loop(loop_, context_, reply_timeout_, [this] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled) {
        return std::unexpected(timeout_error());
    }
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return std::unexpected(error_from_pa(pa_context_errno(context_)));
    }
    connected_ = true;
    return {};
}

std::expected<void, AudioError> PulseRecordStream::start() {
    struct Reply {
        pa_threaded_mainloop* loop;
        bool done = false;
        bool succeeded = false;
    } reply{loop_};
    pa_operation* operation = pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* data) {
            auto* answer = static_cast<Reply*>(data);
            answer->succeeded = success != 0;
            answer->done = true;
            signal_pulse_loop(answer->loop);
        },
        &reply);
    if (operation == nullptr) {
        return std::unexpected(error_from_pa(pa_context_errno(context_)));
    }
    const bool finished = wait_on_pulse_loop(loop_, context_, reply_timeout_, [&] { return reply.done; });
    if (!finished) {
        pa_operation_cancel(operation);  // its callback must not run once `reply` is gone
    }
    pa_operation_unref(operation);
    if (!finished) {
        return std::unexpected(timeout_error());
    }
    if (!reply.succeeded) {
        return std::unexpected(error_from_pa(pa_context_errno(context_)));
    }
    return {};
}

void PulseRecordStream::stop() {
    if (stream_ == nullptr) {
        return;
    }
    // The callbacks run on the loop's thread with its lock held, which the caller holds: none is running, and
    // with them removed none follows.
    remove_callbacks();
    if (pa_operation* cork = pa_stream_cork(stream_, 1, nullptr, nullptr)) {
        pa_operation_unref(cork);
    }
}

void PulseRecordStream::remove_callbacks() {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
    holes_.unwatch(stream_);
}

AudioError PulseRecordStream::timeout_error() const {
    return AudioError{AudioErrorKind::HostNotAvailable, "The audio server did not answer within " +
                                                            std::to_string(reply_timeout_.count()) + " ms"};
}

void PulseRecordStream::on_state(pa_stream* stream, void* self) {
    auto& record = *static_cast<PulseRecordStream*>(self);
    signal_pulse_loop(record.loop_);  // connect may be waiting for this state
    if (record.connected_ && !record.failed_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        record.failed_ = true;
        AudioError error = error_from_pa(pa_context_errno(record.context_));
        error.kind = AudioErrorKind::DeviceNotAvailable;
        record.callbacks_.on_failed(error);
    }
}

void PulseRecordStream::on_readable(pa_stream* stream, std::size_t, void* self) {
    auto& record = *static_cast<PulseRecordStream*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        record.holes_.peeked(stream, data, bytes);
        deliver_fragment(data, bytes, record.silence_, record.callbacks_.on_data);
        pa_stream_drop(stream);
    }
}

void PulseRecordStream::on_overflow(pa_stream*, void* self) {
    auto& record = *static_cast<PulseRecordStream*>(self);
    if (record.callbacks_.on_overflow) {
        record.callbacks_.on_overflow();
    }
}

}  // namespace tarvik::platform

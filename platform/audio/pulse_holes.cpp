#include "platform/audio/pulse_holes.hpp"

namespace tarvik::platform {

void PulseHoleLog::watch(pa_stream* stream) {
    pa_stream_set_suspended_callback(stream, &PulseHoleLog::on_suspended, this);
}

void PulseHoleLog::unwatch(pa_stream* stream) {
    pa_stream_set_suspended_callback(stream, nullptr, nullptr);
}

void PulseHoleLog::peeked(pa_stream* stream, const void* data, std::size_t bytes) {
    if (data == nullptr && bytes > 0) {
        holes_.note(pa_bytes_to_usec(bytes, pa_stream_get_sample_spec(stream)) / PA_USEC_PER_MSEC);
    }
}

void PulseHoleLog::on_suspended(pa_stream* stream, void* self) {
    auto& holes = *static_cast<PulseHoleLog*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (pa_stream_is_suspended(stream) > 0) {
        holes.suspended_since_ = now;
    } else if (holes.suspended_since_) {
        const auto lost =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *holes.suspended_since_);
        holes.suspended_since_.reset();
        holes.holes_.note(static_cast<std::uint64_t>(lost.count()));
    }
}

}  // namespace tarvik::platform

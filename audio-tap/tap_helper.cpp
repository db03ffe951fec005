/*
 * Drives the backend through its calls on the main thread while the delivery thread passes each
 * cycle through the resampler to the output and the meter. The delivery thread wakes `run` through
 * the stop sources and publishes each cycle's start time under `cycle_mutex_`; in return, `run`
 * raises an eventfd to release a blocked write. The resampler and meter need no lock: `run` sets
 * them before the device starts and reads the meter again only after the backend has stopped.
 */
#include "audio-tap/tap_helper.hpp"

#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>

#include "audio-capture/sample_conversion.hpp"
#include "audio-tap/write_all.hpp"

namespace tarvik::tap {
namespace {

constexpr auto level_interval = std::chrono::seconds{1};

}  // namespace

TapHelper::TapHelper(TapOptions options, TapBackend& backend, EventLog& events, StopSources& stop_sources,
                     int output_fd, MonotonicClock now)
    : options_(options),
      backend_(backend),
      events_(events),
      stop_sources_(stop_sources),
      output_fd_(output_fd),
      now_(std::move(now)),
      abandon_fd_(::eventfd(0, EFD_CLOEXEC)) {}

TapHelper::~TapHelper() {
    if (abandon_fd_ >= 0) {
        ::close(abandon_fd_);
    }
}

int TapHelper::run() {
    const Result<std::string> output_device = backend_.default_output_device();
    if (!output_device) {
        return fail("no default output device", output_device.error());
    }
    const Result<std::uint32_t> tap_rate_hz = backend_.open_tap();
    if (!tap_rate_hz) {
        return fail("AudioHardwareCreateAggregateDevice failed", tap_rate_hz.error());
    }
    auto resampler = capture::MonoResampler::create(*tap_rate_hz, options_.target_rate_hz);
    if (!resampler) {
        return fail("could not build a converter from the tap format to 16 kHz mono PCM16",
                    resampler.error());
    }
    resampler_.emplace(std::move(*resampler));
    meter_ = Meter{.last_report = now_()};
    // Cleared before the start is tried, so a failed start also stops the backend and reports
    // "stopped" with 0 frames ahead of its error.
    cleaned_up_ = false;
    if (const Result<void> started = backend_.start(*this); !started) {
        cleanup();
        return fail("AudioDeviceStart failed", started.error());
    }
    // The signals are watched before "ready" goes out, so that a parent that signals on seeing it always gets
    // the orderly stop.
    stop_sources_.watch_signals();
    events_.emit(ready_event(*tap_rate_hz, 1, options_.target_rate_hz, *output_device));
    if (const auto limit = time_limit(options_.seconds)) {
        stop_sources_.set_time_limit(*limit);
    }
    const StopCause cause = stop_sources_.wait();
    if (cause == StopCause::time_limit) {
        take_audio_up_to(now_());
    }
    // Must come before `cleanup`: the backend's stop waits for a running sink call, which may
    // itself be waiting for the output's reader.
    abandon_output();
    cleanup();
    return cause == StopCause::device_failed ? 1 : 0;
}

void TapHelper::on_audio(std::span<const std::byte> samples) {
    if (output_closed_) {
        return;
    }
    // Taken before the conversion but published after it, so a waiter that sees this time knows
    // the whole cycle has been handled.
    const auto cycle_start = now_();
    convert_cycle(samples, cycle_start);
    {
        const std::lock_guard lock{cycle_mutex_};
        last_cycle_start_ = cycle_start;
    }
    cycle_converted_.notify_all();
}

void TapHelper::convert_cycle(std::span<const std::byte> samples, std::chrono::steady_clock::time_point now) {
    capture::convert_block(platform::InputBlock{platform::SampleFormat::F32, samples}, cycle_);
    const std::vector<std::int16_t> block = resampler_->process(cycle_);
    if (block.empty()) {
        return;
    }
    float peak = 0;
    for (const std::int16_t sample : block) {
        // The absolute value is computed as int, so -32768 does not overflow and gives exactly
        // 1.0; 16384 gives 0.5.
        peak = std::max(peak, static_cast<float>(std::abs(sample)) / 32768.0F);
    }
    const std::span<const std::byte> bytes = std::as_bytes(std::span{block});
    const std::size_t written = write_all(output_fd_, bytes, abandon_fd_);
    meter_.frames += static_cast<std::int64_t>(written / sizeof(std::int16_t));
    meter_.peak = std::max(meter_.peak, peak);
    if (written < bytes.size()) {
        // Audio the reader did not take before the stop is dropped; a failed write means the reader has gone.
        output_closed_ = true;
        stop_sources_.request_stop(StopCause::output_closed);
        return;
    }
    // Checked only when a cycle yields output, so silence from the backend brings no levels, and a
    // long gap brings one level, not several.
    if (now - meter_.last_report >= level_interval) {
        events_.emit(level_event(meter_.peak, meter_.frames));
        meter_.peak = 0;
        meter_.last_report = now;
    }
}

void TapHelper::on_device_failed(std::string_view message) {
    // Emitted before the stop is requested, so that the error always precedes "stopped".
    events_.emit(error_event(message));
    stop_sources_.request_stop(StopCause::device_failed);
}

int TapHelper::fail(std::string_view message, std::string_view detail) {
    events_.emit(error_event(message, detail));
    return 1;
}

void TapHelper::abandon_output() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(abandon_fd_, &one, sizeof one);
}

void TapHelper::take_audio_up_to(std::chrono::steady_clock::time_point limit) {
    std::unique_lock lock{cycle_mutex_};
    // With a limit of 1000 ms, a cycle begun at 990 ms does not end the wait, but one begun at
    // 1000 ms does.
    cycle_converted_.wait_for(lock, limit_grace, [&] { return last_cycle_start_ >= limit; });
}

void TapHelper::cleanup() {
    if (cleaned_up_) {
        return;
    }
    cleaned_up_ = true;
    backend_.stop();
    events_.emit(stopped_event(meter_.frames));
    ::fsync(output_fd_);  // a pipe cannot be synchronised; that error, like any other here, is ignored
}

}  // namespace tarvik::tap

#include "audio-capture/input_stream.hpp"

#include <vector>

#include "audio-capture/device_choice.hpp"
#include "audio-capture/mono_resampler.hpp"
#include "audio-capture/sample_conversion.hpp"
#include "platform/log/log.hpp"

namespace tarvik::capture {
namespace {

using platform::AudioErrorKind;

// State of one stream's data callback. Its buffers are kept from block to block so that a block allocates
// only the samples it hands on.
class InputDataHandler {
  public:
    InputDataHandler(std::uint16_t channels, std::uint32_t rate_hz, std::shared_ptr<CaptureEventSink> sink,
                     CaptureSource source)
        : channels_(channels), resampler_(rate_hz), sink_(std::move(sink)), source_(source) {}

    void on_block(const platform::InputBlock& block) {
        convert_block(block, scratch_);
        downmix(scratch_, channels_, mono_);
        auto samples = resampler_.process(mono_);
        if (!samples.empty()) {
            sink_->on_event(Samples{source_, std::move(samples)});
        }
    }

  private:
    std::uint16_t channels_;
    MonoResampler resampler_;
    std::vector<float> scratch_;
    std::vector<float> mono_;
    std::shared_ptr<CaptureEventSink> sink_;
    CaptureSource source_;
};

CaptureError backend_error(const platform::AudioError& error) {
    return CaptureError{CaptureErrorKind::AudioBackend, error.text()};
}

}  // namespace

StreamErrorAction action_for(AudioErrorKind kind) {
    switch (kind) {
        case AudioErrorKind::AudioRouteChanged:
        case AudioErrorKind::DeviceNotAvailable:
        case AudioErrorKind::StreamInvalidated:
            return StreamErrorAction::Restart;
        case AudioErrorKind::BufferXrun:
            return StreamErrorAction::Ignore;
        default:
            return StreamErrorAction::Fail;
    }
}

std::expected<OpenStream, CaptureError> open_capture_stream(
    platform::AudioDevices& devices, const DeviceResolver& resolve, CaptureSource source,
    const std::shared_ptr<CaptureEventSink>& sink, const platform::Sender<CaptureCommand>& commands) {
    auto device = resolve();
    if (!device) {
        return std::unexpected(device.error());
    }
    auto format = devices.input_format(*device);
    if (!format) {
        return std::unexpected(backend_error(format.error()));
    }
    if (format->rate_hz == 0 || format->channels == 0) {
        return std::unexpected(CaptureError{
            CaptureErrorKind::Format,
            std::to_string(format->rate_hz) + " Hz, " + std::to_string(format->channels) + " channels"});
    }
    auto handler = std::make_shared<InputDataHandler>(format->channels, format->rate_hz, sink, source);
    auto on_data = [handler](const platform::InputBlock& block) { handler->on_block(block); };
    // The audio server does not say how much an overrun dropped, so these lines count them only.
    auto overruns = std::make_shared<platform::RateLimitedLog>(
        platform::Log("capture"), platform::LogLevel::warning,
        std::string(source_text(source)) + " buffer overrun, audio dropped");
    auto on_error = [commands, sink, source, overruns](const platform::AudioError& error) {
        switch (action_for(error.kind)) {
            case StreamErrorAction::Restart:
                commands.send(CaptureCommand::Restart);  // a capture that already ended needs no restart
                break;
            case StreamErrorAction::Fail:
                sink->on_event(Failed{source, error.text()});
                break;
            case StreamErrorAction::Ignore:
                overruns->note();
                break;
        }
    };
    auto stream = devices.build_input_stream(*device, *format, std::move(on_data), std::move(on_error));
    if (!stream) {
        return std::unexpected(backend_error(stream.error()));
    }
    if (auto started = (*stream)->start(); !started) {
        return std::unexpected(backend_error(started.error()));
    }
    return OpenStream{std::move(*stream), device_display_name(devices, *device)};
}

}  // namespace tarvik::capture

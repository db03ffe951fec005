#include "desktop/commands/microphone_commands.hpp"

#include "audio-capture/capture_thread.hpp"
#include "audio-capture/device_choice.hpp"
#include "platform/base/json/writer.hpp"

namespace tarvik::commands {

namespace {

class DiscardingSink final : public capture::CaptureEventSink {
  public:
    void on_event(capture::CaptureEvent) override {}
};

}  // namespace

std::vector<MicrophoneInfo> list_input_devices(platform::AudioDevices& devices) {
    std::string default_uid;
    if (auto device = devices.default_input()) {
        default_uid = capture::read_device_uid(devices, *device);
    }
    auto all = devices.devices();
    if (!all) {
        return {};
    }
    std::vector<MicrophoneInfo> microphones;
    for (const platform::AudioDeviceId& device : *all) {
        if (!devices.offers_input(device)) {
            continue;
        }
        // An unreadable UID is the empty text, which never marks the default.
        const std::string uid = capture::read_device_uid(devices, device);
        microphones.push_back({capture::device_display_name(devices, device),
                               capture::score_input_device(devices, device) != 0,
                               !default_uid.empty() && uid == default_uid});
    }
    return microphones;
}

Result<std::string> microphones_json(const std::vector<MicrophoneInfo>& microphones) {
    json::Writer writer;
    writer.begin_array();
    for (const MicrophoneInfo& microphone : microphones) {
        writer.begin_object()
            .member("name", microphone.name)
            .member("builtIn", microphone.built_in)
            .member("isDefault", microphone.is_default)
            .end_object();
    }
    writer.end_array();
    return std::move(writer).finish();
}

std::string probe_microphone(const std::shared_ptr<platform::AudioDevices>& devices) {
    auto chosen = capture::choose_input_device(*devices, capture::DevicePreference::built_in());
    if (!chosen || !devices->offers_input(*chosen)) {
        return "denied";
    }
    auto capture = capture::start_capture(devices, capture::DevicePreference::built_in(),
                                          std::make_shared<DiscardingSink>());
    if (!capture) {
        return "denied";
    }
    capture->stop();
    return "granted";
}

}  // namespace tarvik::commands

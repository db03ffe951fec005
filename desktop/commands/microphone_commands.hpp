#pragma once
// What the web UI asks about audio input outside a lecture: the microphones to choose from, and whether a
// microphone can be opened (on Linux there is no access prompt; a microphone that opens is "granted").
//
// Threads: both block on the audio server (bounded by its reply time-out) and the probe on a capture
// thread's start; call them off the main thread. They take no lock of the command layer.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_devices.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::commands {

struct MicrophoneInfo {
    std::string name;         // the display name, which the UI stores and hands back as the device id
    bool built_in = false;    // scores above 0 as the computer's own microphone
    bool is_default = false;  // the system's default input
    bool operator==(const MicrophoneInfo&) const = default;
};

// The devices that offer input, in the system's order (monitors of outputs are not microphones). A failed
// query shrinks the list: no default input means none is marked, an unreadable device list is empty.
std::vector<MicrophoneInfo> list_input_devices(platform::AudioDevices& devices);

// The list as the `microphones` command answers it: [{"name", "builtIn", "isDefault"}, ...].
Result<std::string> microphones_json(const std::vector<MicrophoneInfo>& microphones);

// Opens and at once closes a capture of the built-in choice (the best built-in microphone, else the default
// input): "granted" when a microphone opened, "denied" otherwise, also when that choice is a monitor.
std::string probe_microphone(const std::shared_ptr<platform::AudioDevices>& devices);

}  // namespace tarvik::commands

// Which input device a capture opens: a chain of choices resolved afresh at every open, so a capture that
// lost its named microphone falls back along the chain and returns to it at a later reopen.
//
// Threads: the functions share no state; each asks the device layer afresh on the calling thread.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <variant>

#include "audio-capture/capture_events.hpp"
#include "platform/audio/audio_devices.hpp"

namespace tarvik::capture {

// A chain of input-device choices tried from the head. Every chain ends in BuiltIn or Default. Move-only: a
// caller that starts captures repeatedly keeps one and hands over clone_device_preference() copies.
struct DevicePreference {
    // The input device that most surely is the computer's own microphone, else the system default.
    struct BuiltIn {};
    // The system default input device.
    struct Default {};
    // The input device whose display name is `name` (exactly, else ignoring letter case), else `otherwise`.
    struct Named {
        std::string name;
        std::unique_ptr<DevicePreference> otherwise;  // never null
    };

    std::variant<BuiltIn, Default, Named> choice;

    static DevicePreference built_in() { return {BuiltIn{}}; }
    static DevicePreference system_default() { return {Default{}}; }
    static DevicePreference named(std::string name, DevicePreference otherwise) {
        return {Named{std::move(name), std::make_unique<DevicePreference>(std::move(otherwise))}};
    }
};

DevicePreference clone_device_preference(const DevicePreference& preference);

// Resolves the chain. The only error is NoDevice "no default input", when the chain reaches the system
// default and it can't be read.
std::expected<platform::AudioDeviceId, CaptureError> choose_input_device(platform::AudioDevices& devices,
                                                                         const DevicePreference& preference);

// How surely the device is the computer's own microphone: 3 (its name says so), 2 (its UID says so) or 0
// (never choose it as BuiltIn; also for headsets, USB, Bluetooth and virtual devices, whatever else their
// names say).
int score_input_device(platform::AudioDevices& devices, const platform::AudioDeviceId& device);

// The device's name as people see it, as valid UTF-8 (invalid sequences become U+FFFD); asked twice before
// giving up with the empty text.
std::string device_display_name(platform::AudioDevices& devices, const platform::AudioDeviceId& device);

// The device's UID as valid UTF-8; the empty text when it can't be read.
std::string read_device_uid(platform::AudioDevices& devices, const platform::AudioDeviceId& device);

}  // namespace tarvik::capture

#include "audio-capture/device_choice.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace tarvik::capture {
namespace {

using platform::AudioDeviceId;
using platform::AudioDevices;

constexpr std::array<std::string_view, 16> kExcludedWords = {
    "airpods", "bluetooth", "headset", "headphone", "hands-free", "handsfree", "iphone",   "ipad",
    "usb",     "blackhole", "zoom",    "teams",     "virtual",    "aggregate", "loopback", "soundflower"};
constexpr std::array<std::string_view, 6> kBuiltInNameWords = {"macbook", "built-in", "builtin",
                                                               "imac",    "internal", "microphone array"};
constexpr std::array<std::string_view, 3> kBuiltInUidWords = {"builtinmicrophone", "appledaengineinput",
                                                              "applehdaengineinput"};

std::string valid_utf8(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

// Unicode lower-casing; the input is valid UTF-8.
std::string lower(const std::string& text) {
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string result(lowered);
    g_free(lowered);
    return result;
}

template <std::size_t N>
bool contains_any(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::ranges::any_of(words,
                               [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

std::vector<AudioDeviceId> input_devices(AudioDevices& devices, const std::vector<AudioDeviceId>& all) {
    std::vector<AudioDeviceId> inputs;
    std::ranges::copy_if(all, std::back_inserter(inputs),
                         [&](const auto& d) { return devices.offers_input(d); });
    return inputs;
}

std::expected<AudioDeviceId, CaptureError> system_default(AudioDevices& devices) {
    auto device = devices.default_input();
    if (!device) {
        // The device layer's reason (e.g. the default is an output's monitor) tells the student what to
        // change.
        const auto& reason = device.error().message;
        return std::unexpected(CaptureError{CaptureErrorKind::NoDevice,
                                            reason ? "no default input: " + *reason : "no default input"});
    }
    return *device;
}

std::expected<AudioDeviceId, CaptureError> best_built_in(AudioDevices& devices) {
    auto all = devices.devices();
    if (!all) {
        return system_default(devices);
    }
    std::optional<AudioDeviceId> best;
    int best_score = 0;
    for (const auto& device : input_devices(devices, *all)) {
        int score = score_input_device(devices, device);
        // >= so that on equal scores the device later in the system's list wins.
        if (score > 0 && score >= best_score) {
            best = device;
            best_score = score;
        }
    }
    if (!best) {
        return system_default(devices);
    }
    return *best;
}

std::optional<AudioDeviceId> device_named(AudioDevices& devices, const std::string& name) {
    auto all = devices.devices();
    if (!all) {
        return std::nullopt;
    }
    auto inputs = input_devices(devices, *all);
    std::vector<std::string> names;
    names.reserve(inputs.size());
    for (const auto& device : inputs) {
        names.push_back(device_display_name(devices, device));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (names[i] == name) {
            return inputs[i];
        }
    }
    const std::string wanted = lower(valid_utf8(name));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (lower(names[i]) == wanted) {
            return inputs[i];
        }
    }
    return std::nullopt;
}

}  // namespace

DevicePreference clone_device_preference(const DevicePreference& preference) {
    if (const auto* named = std::get_if<DevicePreference::Named>(&preference.choice)) {
        return DevicePreference::named(named->name, clone_device_preference(*named->otherwise));
    }
    if (std::holds_alternative<DevicePreference::BuiltIn>(preference.choice)) {
        return DevicePreference::built_in();
    }
    return DevicePreference::system_default();
}

std::expected<AudioDeviceId, CaptureError> choose_input_device(AudioDevices& devices,
                                                               const DevicePreference& preference) {
    const DevicePreference* head = &preference;
    while (const auto* named = std::get_if<DevicePreference::Named>(&head->choice)) {
        if (auto device = device_named(devices, named->name)) {
            return *device;
        }
        head = named->otherwise.get();
    }
    if (std::holds_alternative<DevicePreference::BuiltIn>(head->choice)) {
        return best_built_in(devices);
    }
    return system_default(devices);
}

int score_input_device(AudioDevices& devices, const AudioDeviceId& device) {
    const std::string name = lower(device_display_name(devices, device));
    if (contains_any(name, kExcludedWords)) {
        return 0;
    }
    if (contains_any(name, kBuiltInNameWords)) {
        return 3;
    }
    if (contains_any(lower(read_device_uid(devices, device)), kBuiltInUidWords)) {
        return 2;
    }
    return 0;
}

std::string device_display_name(AudioDevices& devices, const AudioDeviceId& device) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (auto name = devices.device_name(device)) {
            return valid_utf8(*name);
        }
    }
    return {};
}

std::string read_device_uid(AudioDevices& devices, const AudioDeviceId& device) {
    auto uid = devices.device_uid(device);
    return uid ? valid_utf8(*uid) : std::string();
}

}  // namespace tarvik::capture

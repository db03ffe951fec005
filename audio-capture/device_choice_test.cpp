#include "audio-capture/device_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_devices_double.hpp"

namespace tarvik::capture {
namespace {

using platform::AudioDevicesDouble;
using platform::AudioError;
using platform::AudioErrorKind;
using Op = AudioDevicesDouble::Operation;

struct Dev {
    const char* id;
    const char* name;
    const char* uid = "";
    bool input = true;
};

std::shared_ptr<AudioDevicesDouble> layer_with(const std::vector<Dev>& list,
                                               const char* default_id = "default-mic") {
    auto layer = std::make_shared<AudioDevicesDouble>();
    for (const auto& d : list) {
        layer->add_device({d.id, d.name, d.uid, d.input, {}});
    }
    layer->set_default_input(default_id);
    return layer;
}

TEST(ScoreInputDevice, ExclusionsComeBeforeBuiltInWords) {
    struct Case {
        const char* name;
        const char* uid;
        int score;
    };
    for (auto c : {Case{"MacBook Pro Microphone", "", 3}, Case{"Built-in Bluetooth Microphone", "", 0},
                   Case{"Internal USB Microphone", "", 0}, Case{"Mic", "alsa_input.BuiltInMicrophone.0", 2},
                   Case{"Mic", "BUILTINMICROPHONE", 2}, Case{"Headset (built-in)", "BuiltInMicrophone", 0},
                   Case{"Zoom Audio Device", "BuiltInMicrophone", 0}, Case{"Studio Mic", "studio-1", 0},
                   Case{"INTERNAL Mic", "", 3}, Case{"Microphone Array (Realtek)", "", 3}}) {
        auto layer = layer_with({{"d", c.name, c.uid}});
        EXPECT_EQ(score_input_device(*layer, "d"), c.score) << c.name << " / " << c.uid;
    }
}

TEST(ScoreInputDevice, UnreadableUidScoresByNameOnly) {
    auto layer = layer_with({{"a", "Mic", "BuiltInMicrophone"}, {"b", "Built-in Mic", "x"}});
    layer->fail(Op::DeviceUid, AudioError{AudioErrorKind::Other, "gone"});
    EXPECT_EQ(score_input_device(*layer, "a"), 0);
    EXPECT_EQ(score_input_device(*layer, "b"), 3);
    EXPECT_EQ(read_device_uid(*layer, "a"), "");
}

TEST(ChooseInputDevice, ResolvesTheChain) {
    const std::vector<Dev> usual = {
        {"default-mic", "Default Mic"},
        {"usb", "USB Audio CODEC"},
        {"internal-1", "Built-in Audio Analog Stereo"},
        {"case", "Studio Mic"},
        {"exact", "STUDIO MIC"},
        {"speaker-monitor", "Monitor of Speakers", "", false},
        {"internal-2", "Internal Microphone"},
        {"umlaut", "MIKROFON ÄÖ"},
    };
    struct Case {
        const char* what;
        DevicePreference preference;
        const char* chosen;
    };
    Case cases[] = {
        {"exact name beats an earlier case-insensitive match",
         DevicePreference::named("STUDIO MIC", DevicePreference::built_in()), "exact"},
        {"case-insensitive match", DevicePreference::named("studio mic", DevicePreference::built_in()),
         "case"},
        {"unicode lower-casing", DevicePreference::named("mikrofon äö", DevicePreference::built_in()),
         "umlaut"},
        {"a name only an output has falls through",
         DevicePreference::named("Monitor of Speakers", DevicePreference::system_default()), "default-mic"},
        {"unknown name falls to the next entry",
         DevicePreference::named("Gone",
                                 DevicePreference::named("Studio Mic", DevicePreference::system_default())),
         "case"},
        {"built-in: highest score, later wins on equal score", DevicePreference::built_in(), "internal-2"},
        {"default", DevicePreference::system_default(), "default-mic"},
    };
    auto layer = layer_with(usual);
    for (const auto& c : cases) {
        auto chosen = choose_input_device(*layer, c.preference);
        ASSERT_TRUE(chosen.has_value()) << c.what;
        EXPECT_EQ(*chosen, c.chosen) << c.what;
    }
}

TEST(ChooseInputDevice, BuiltInFallsBackToTheDefault) {
    auto excluded_only = layer_with({{"usb", "USB Microphone"}, {"pods", "AirPods Pro"}}, "pods");
    EXPECT_EQ(choose_input_device(*excluded_only, DevicePreference::built_in()), "pods");

    auto unlisted = layer_with({{"internal", "Built-in Microphone"}}, "elsewhere");
    unlisted->fail(Op::Devices, AudioError{});
    EXPECT_EQ(choose_input_device(*unlisted, DevicePreference::built_in()), "elsewhere");
    EXPECT_EQ(choose_input_device(*unlisted, DevicePreference::named("Built-in Microphone",
                                                                     DevicePreference::system_default())),
              "elsewhere");
}

TEST(ChooseInputDevice, UnreadableDefaultIsNoDevice) {
    auto layer = layer_with({{"usb", "USB Microphone"}});
    layer->fail(Op::DefaultInput, AudioError{AudioErrorKind::HostNotAvailable, {}});
    DevicePreference preferences[] = {DevicePreference::built_in(), DevicePreference::system_default(),
                                      DevicePreference::named("Nothing", DevicePreference::system_default())};
    for (const auto& preference : preferences) {
        auto chosen = choose_input_device(*layer, preference);
        ASSERT_FALSE(chosen.has_value());
        EXPECT_EQ(chosen.error().display(), "no device: no default input");
    }
}

TEST(DeviceDisplayName, RetriesOnceAndRepairsInvalidUtf8) {
    auto layer = layer_with({{"d", "Mic \xff\xfe end"}});
    layer->fail(Op::DeviceName, AudioError{}, 1);
    EXPECT_EQ(device_display_name(*layer, "d"), "Mic \uFFFD\uFFFD end");
    layer->fail(Op::DeviceName, AudioError{}, 2);
    EXPECT_EQ(device_display_name(*layer, "d"), "");
}

TEST(CloneDevicePreference, CopyIsIndependent) {
    auto original = DevicePreference::named("A", DevicePreference::named("B", DevicePreference::built_in()));
    auto copy = clone_device_preference(original);
    auto& copied_named = std::get<DevicePreference::Named>(copy.choice);
    copied_named.name = "changed";
    std::get<DevicePreference::Named>(copied_named.otherwise->choice).otherwise =
        std::make_unique<DevicePreference>(DevicePreference::system_default());
    copy = DevicePreference::built_in();
    const auto& a = std::get<DevicePreference::Named>(original.choice);
    EXPECT_EQ(a.name, "A");
    const auto& b = std::get<DevicePreference::Named>(a.otherwise->choice);
    EXPECT_EQ(b.name, "B");
    EXPECT_TRUE(std::holds_alternative<DevicePreference::BuiltIn>(b.otherwise->choice));
}

}  // namespace
}  // namespace tarvik::capture

#include "desktop/commands/microphone_commands.hpp"

#include <gtest/gtest.h>

#include "platform/audio/audio_devices_double.hpp"

namespace tarvik::commands {
namespace {

using platform::AudioDevicesDouble;
using platform::AudioError;
using platform::AudioErrorKind;
using Operation = AudioDevicesDouble::Operation;

class MicrophoneCommandsTest : public ::testing::Test {
  protected:
    MicrophoneCommandsTest() {
        devices_->add_device(
            {"alsa_input.pci.analog-stereo", "Built-in Audio Analog Stereo", "alsa_input.pci"});
        devices_->add_device(
            {"alsa_output.pci.monitor", "Monitor of Built-in Audio", "alsa_output.monitor", false});
        devices_->add_device({"alsa_input.usb-headset", "USB Headset Microphone", "alsa_input.usb"});
        devices_->add_device({"virtual_built_in", "Virtual Built-in Mic", "virtual"});
        devices_->set_default_input("alsa_input.usb-headset");
    }

    std::shared_ptr<AudioDevicesDouble> devices_ = std::make_shared<AudioDevicesDouble>();
};

TEST_F(MicrophoneCommandsTest, InputsInTheSystemsOrderWithoutMonitors) {
    EXPECT_EQ(list_input_devices(*devices_),
              (std::vector<MicrophoneInfo>{
                  {"Built-in Audio Analog Stereo", true, false},
                  {"USB Headset Microphone", false, true},
                  {"Virtual Built-in Mic", false, false},  // excluded words first
              }));
    EXPECT_EQ(microphones_json(list_input_devices(*devices_)).value(),
              R"([{"name":"Built-in Audio Analog Stereo","builtIn":true,"isDefault":false},)"
              R"({"name":"USB Headset Microphone","builtIn":false,"isDefault":true},)"
              R"({"name":"Virtual Built-in Mic","builtIn":false,"isDefault":false}])");
}

TEST_F(MicrophoneCommandsTest, FailedQueriesShrinkTheList) {
    devices_->fail(Operation::DefaultInput, AudioError{AudioErrorKind::HostNotAvailable, std::nullopt});
    for (const MicrophoneInfo& microphone : list_input_devices(*devices_)) {
        EXPECT_FALSE(microphone.is_default) << microphone.name;
    }
    devices_->clear_failures();
    // Unreadable UIDs are all the empty text; none of them is taken for the default.
    devices_->fail(Operation::DeviceUid, AudioError{AudioErrorKind::Other, std::nullopt});
    for (const MicrophoneInfo& microphone : list_input_devices(*devices_)) {
        EXPECT_FALSE(microphone.is_default) << microphone.name;
    }
    devices_->fail(Operation::Devices, AudioError{AudioErrorKind::HostNotAvailable, std::nullopt});
    EXPECT_TRUE(list_input_devices(*devices_).empty());
    EXPECT_EQ(microphones_json({}).value(), "[]");
}

TEST_F(MicrophoneCommandsTest, TheProbeOpensAndClosesTheBuiltInChoice) {
    devices_->set_format("alsa_input.pci.analog-stereo", {16000, 1, platform::SampleFormat::I16});
    EXPECT_EQ(probe_microphone(devices_), "granted");
    EXPECT_EQ(devices_->open_streams("alsa_input.pci.analog-stereo"), 0);

    devices_->fail(Operation::BuildStream, AudioError{AudioErrorKind::PermissionDenied, std::nullopt});
    EXPECT_EQ(probe_microphone(devices_), "denied");
}

TEST(MicrophoneProbe, AMonitorIsNoMicrophone) {
    auto devices = std::make_shared<AudioDevicesDouble>();
    EXPECT_EQ(probe_microphone(devices), "denied");  // nothing at all
    devices->add_device({"speakers.monitor", "Monitor of Speakers", "speakers.monitor", false});
    devices->set_default_input("speakers.monitor");
    EXPECT_EQ(probe_microphone(devices), "denied");
    EXPECT_EQ(devices->open_streams("speakers.monitor"), 0);
}

}  // namespace
}  // namespace tarvik::commands

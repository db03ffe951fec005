// The data callback in steady state allocates only the sample list it hands to the sink, at every common
// device rate and in integer and float formats. Blocks are fed to the callback directly, so nothing of a
// device layer is counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio-capture/allocation_counter.hpp"
#include "audio-capture/callback_devices.hpp"
#include "audio-capture/input_stream.hpp"

namespace tarvik::capture {
namespace {

using platform::InputFormat;
using platform::SampleFormat;

// A stereo block of a 440 Hz tone in the given format.
std::vector<std::byte> tone_block(InputFormat format, std::size_t frames, std::size_t first_frame) {
    std::vector<std::byte> bytes(frames * format.channels * platform::bytes_per_sample(format.sample_format));
    for (std::size_t i = 0; i < frames * format.channels; ++i) {
        double t = static_cast<double>(first_frame + i / format.channels) / format.rate_hz;
        double value = 0.4 * std::sin(2 * std::numbers::pi * 440 * t);
        if (format.sample_format == SampleFormat::F32) {
            auto sample = static_cast<float>(value);
            std::memcpy(bytes.data() + i * sizeof sample, &sample, sizeof sample);
        } else {
            auto sample = static_cast<std::int16_t>(value * 32767);
            std::memcpy(bytes.data() + i * sizeof sample, &sample, sizeof sample);
        }
    }
    return bytes;
}

TEST(InputStreamAllocations, SteadyStateAllocatesOnlyTheSamplesHandedOn) {
    for (std::uint32_t rate_hz : {16000u, 44100u, 48000u, 96000u}) {
        for (SampleFormat sample_format : {SampleFormat::F32, SampleFormat::I16}) {
            const InputFormat format{rate_hz, 2, sample_format};
            CallbackDevices devices(format);
            auto sink = std::make_shared<CountingSink>();
            auto [commands, receiver] = platform::make_channel<CaptureCommand>();
            auto opened = open_capture_stream(
                devices, [] { return platform::AudioDeviceId{"mic"}; }, CaptureSource::Mic, sink, commands);
            ASSERT_TRUE(opened.has_value()) << rate_hz;

            // Blocks of the sizes a server delivers (10 ms, an odd size, the 30 ms fragments the capture asks
            // for), made before counting starts.
            std::vector<std::vector<std::byte>> blocks;
            std::size_t frame = 0;
            for (std::size_t frames : {rate_hz / 100, rate_hz / 100 + 37, rate_hz * 3 / 100}) {
                blocks.push_back(tone_block(format, frames, frame));
                frame += frames;
            }
            // Warm-up: the callback's buffers grow to their working size once.
            for (int i = 0; i < 50; ++i) {
                devices.deliver(blocks[i % blocks.size()]);
            }

            const std::size_t events_before = sink->samples_events;
            std::size_t allocations = 0;
            {
                CountedAllocations counted;
                for (int i = 0; i < 400; ++i) {
                    devices.deliver(blocks[i % blocks.size()]);
                }
                allocations = counted.count();
            }
            const std::size_t handed_on = sink->samples_events - events_before;
            EXPECT_GT(handed_on, 100u) << rate_hz;
            EXPECT_EQ(allocations, handed_on) << rate_hz << " Hz, format " << static_cast<int>(sample_format);
        }
    }
}

}  // namespace
}  // namespace tarvik::capture

// 10 minutes of mono audio at 44.1, 48 and 96 kHz resampled to 16 kHz: our resampler fed in 20 ms device
// blocks, in the microphone's steps of 1024 frames and in the tap helper's steps of one converter block; the
// whole capture data callback (conversion, downmix, resampling, hand-over) fed in 30 ms blocks; and sox on
// the same samples (whole process, file in and out). The x_realtime counter is audio time over wall time;
// allocs_per_s counts the heap allocations per second of audio, of which lists_per_s are the sample lists
// handed on (the only ones the audio callback may make).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "audio-capture/allocation_counter.hpp"
#include "audio-capture/callback_devices.hpp"
#include "audio-capture/input_stream.hpp"
#include "audio-capture/mono_resampler.hpp"

namespace {

constexpr double kAudioSeconds = 600;

// Speech-like content: a few drifting tones and some noise, so neither path sees trivial input.
const std::vector<float>& ten_minutes(std::uint32_t rate_hz) {
    static std::map<std::uint32_t, std::vector<float>> audio;
    auto& samples = audio[rate_hz];
    if (!samples.empty()) {
        return samples;
    }
    samples.resize(static_cast<std::size_t>(kAudioSeconds * rate_hz));
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        double t = static_cast<double>(n) / rate_hz;
        samples[n] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (220 + 30 * std::sin(t)) * t) +
                                        0.1 * std::sin(2 * std::numbers::pi * 3100 * t)) +
                     noise(random);
    }
    return samples;
}

// Arguments: the device rate, and 0 for the microphone's steps or 1 for the tap helper's.
void BM_MonoResamplerTo16k(benchmark::State& state) {
    const auto rate_hz = static_cast<std::uint32_t>(state.range(0));
    const bool tap_steps = state.range(1) == 1;
    const auto& audio = ten_minutes(rate_hz);
    const std::size_t block_frames = rate_hz / 50;  // 20 ms, as the device delivers it
    std::size_t produced = 0;
    std::size_t lists = 0;
    std::size_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        auto resampler = tap_steps ? tarvik::capture::MonoResampler::create(rate_hz, 16000).value()
                                   : tarvik::capture::MonoResampler(rate_hz);
        tarvik::capture::CountedAllocations counted;
        for (std::size_t at = 0; at + block_frames <= audio.size(); at += block_frames) {
            auto out = resampler.process(std::span(audio).subspan(at, block_frames));
            produced += out.size();
            lists += out.empty() ? 0 : 1;
            benchmark::DoNotOptimize(out.data());
        }
        allocations += counted.count();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const double audio_seconds = kAudioSeconds * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = audio_seconds / seconds;
    state.counters["out_samples"] = static_cast<double>(produced / state.iterations());
    state.counters["allocs_per_s"] = static_cast<double>(allocations) / audio_seconds;
    state.counters["lists_per_s"] = static_cast<double>(lists) / audio_seconds;
}
BENCHMARK(BM_MonoResamplerTo16k)
    ->ArgsProduct({{44100, 48000, 96000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_CaptureCallbackTo16k(benchmark::State& state) {
    const auto rate_hz = static_cast<std::uint32_t>(state.range(0));
    const auto& audio = ten_minutes(rate_hz);
    const std::size_t block_frames = rate_hz * 3 / 100;  // the 30 ms fragments the capture asks for
    std::size_t lists = 0;
    std::size_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        tarvik::capture::CallbackDevices devices({rate_hz, 1, tarvik::platform::SampleFormat::F32});
        auto sink = std::make_shared<tarvik::capture::CountingSink>();
        auto [commands, receiver] = tarvik::platform::make_channel<tarvik::capture::CaptureCommand>();
        auto opened = tarvik::capture::open_capture_stream(
            devices, [] { return tarvik::platform::AudioDeviceId{"mic"}; },
            tarvik::capture::CaptureSource::Mic, sink, commands);
        if (!opened) {
            state.SkipWithError("the stream did not open");
            return;
        }
        const auto bytes = std::as_bytes(std::span(audio));
        const std::size_t block_bytes = block_frames * sizeof(float);
        // Steady state: the callback's buffers reach their working size within the first second.
        const std::size_t warm_up_bytes = rate_hz * sizeof(float);
        std::size_t at = 0;
        for (; at < warm_up_bytes; at += block_bytes) {
            devices.deliver(bytes.subspan(at, block_bytes));
        }
        const std::size_t lists_before = sink->samples_events;
        tarvik::capture::CountedAllocations counted;
        for (; at + block_bytes <= bytes.size(); at += block_bytes) {
            devices.deliver(bytes.subspan(at, block_bytes));
        }
        allocations += counted.count();
        lists += sink->samples_events - lists_before;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const double audio_seconds = kAudioSeconds * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = audio_seconds / seconds;
    state.counters["allocs_per_s"] = static_cast<double>(allocations) / audio_seconds;
    state.counters["lists_per_s"] = static_cast<double>(lists) / audio_seconds;
}
BENCHMARK(BM_CaptureCallbackTo16k)
    ->Arg(44100)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A 32-bit float WAV holding exactly the samples our resampler gets.
void write_float_wav(const std::filesystem::path& path, const std::vector<float>& samples,
                     std::uint32_t rate_hz) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    auto data_bytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    out.write("RIFF", 4);
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(rate_hz);
    u32(rate_hz * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(data_bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

void BM_SoxTo16k(benchmark::State& state) {
    const auto rate_hz = static_cast<std::uint32_t>(state.range(0));
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        state.SkipWithError("sox is not installed");
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / ("tarvik-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    write_float_wav(dir / "in.wav", ten_minutes(rate_hz), rate_hz);
    const std::string command =
        "sox -V1 '" + (dir / "in.wav").string() + "' -r 16000 '" + (dir / "out.wav").string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
        double elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(elapsed_s);
        seconds += elapsed_s;
    }
    std::filesystem::remove_all(dir);
    state.counters["x_realtime"] = kAudioSeconds * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_SoxTo16k)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

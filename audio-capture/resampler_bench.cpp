// 10 minutes of 48 kHz mono audio resampled to 16 kHz: our resampler fed in 20 ms device blocks, beside sox
// on the same samples (whole process, file in and out). The x_realtime counter is audio time over wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "audio-capture/mono_resampler.hpp"

namespace {

constexpr std::uint32_t kRateHz = 48000;
constexpr double kAudioSeconds = 600;

// Speech-like content: a few drifting tones and some noise, so neither path sees trivial input.
const std::vector<float>& ten_minutes() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(static_cast<std::size_t>(kAudioSeconds * kRateHz));
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            double t = static_cast<double>(n) / kRateHz;
            samples[n] =
                static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (220 + 30 * std::sin(t)) * t) +
                                   0.1 * std::sin(2 * std::numbers::pi * 3100 * t)) +
                noise(random);
        }
        return samples;
    }();
    return audio;
}

void BM_MonoResampler48kTo16k(benchmark::State& state) {
    const auto& audio = ten_minutes();
    constexpr std::size_t kBlockFrames = kRateHz / 50;  // 20 ms, as the device delivers it
    std::size_t produced = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        tarvik::capture::MonoResampler resampler(kRateHz);
        for (std::size_t at = 0; at + kBlockFrames <= audio.size(); at += kBlockFrames) {
            auto out = resampler.process(std::span(audio).subspan(at, kBlockFrames));
            produced += out.size();
            benchmark::DoNotOptimize(out.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["x_realtime"] = kAudioSeconds * static_cast<double>(state.iterations()) / seconds;
    state.counters["out_samples"] = static_cast<double>(produced / state.iterations());
}
BENCHMARK(BM_MonoResampler48kTo16k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A 32-bit float WAV holding exactly the samples our resampler gets.
void write_float_wav(const std::filesystem::path& path, const std::vector<float>& samples) {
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
    u32(kRateHz);
    u32(kRateHz * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(data_bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

void BM_Sox48kTo16k(benchmark::State& state) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        state.SkipWithError("sox is not installed");
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / ("tarvik-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    write_float_wav(dir / "in.wav", ten_minutes());
    const std::string command =
        "sox -V1 '" + (dir / "in.wav").string() + "' -r 16000 '" + (dir / "out.wav").string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    std::filesystem::remove_all(dir);
    state.counters["x_realtime"] = kAudioSeconds * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_Sox48kTo16k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

// The helper's conversion alone: one second of 20 ms cycles, as the tap delivers them, to 16000 Hz mono. The
// time of one iteration is the CPU time per second of audio: 10 ms would be 1% of a core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "audio-tap/stream_converter.hpp"

namespace {

void convert_one_second(benchmark::State& state) {
    const auto input_rate_hz = static_cast<double>(state.range(0));
    const auto channels = static_cast<std::uint32_t>(state.range(1));
    const auto cycle_frames = static_cast<std::size_t>(input_rate_hz / 50);
    std::vector<float> cycle(cycle_frames * channels);
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        cycle[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i / channels) / input_rate_hz));
    }
    auto converter = tarvik::tap::StreamConverter::create(input_rate_hz, channels, 16000).value();
    std::vector<std::int16_t> out;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            out.clear();
            converter.convert(cycle, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

BENCHMARK(convert_one_second)
    ->Args({48000, 1})
    ->Args({44100, 2})
    ->Args({96000, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

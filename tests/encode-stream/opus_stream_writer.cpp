// Runs raw 16 kHz mono PCM16 through the lecture's mixer and Ogg muxer into an .opus file, the way the
// pipeline and the session task do during a lecture, but driven by a manual clock as fast as the encoder
// goes.
//
//   opus_stream_writer MIC.raw [SYSTEM.raw] OUT.opus
//
// With one input the mixer runs in MicOnly mode, with two in Both. Text frames (vad) are not written.
#include <opus.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "encode/mixer.hpp"
#include "encode/ogg_muxer.hpp"

namespace {

using namespace tarvik::encode;
using tarvik::capture::CaptureSource;

// Capture callbacks deliver about 20 ms at a time.
constexpr std::size_t kBatchSamples = 320;
constexpr std::uint64_t kBatchMs = 20;

std::vector<std::int16_t> read_pcm(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: opus_stream_writer MIC.raw [SYSTEM.raw] OUT.opus\n";
        return 2;
    }
    const auto mic = read_pcm(argv[1]);
    const auto system = argc == 4 ? read_pcm(argv[2]) : std::vector<std::int16_t>{};
    std::ofstream out(argv[argc - 1], std::ios::binary);

    auto encoder = OpusVoiceEncoder::create();
    if (!encoder) {
        std::cerr << encoder.error().display() << "\n";
        return 1;
    }
    OggMuxer muxer(
        {opus_get_version_string(), kSampleRateHz, pre_skip_for_lookahead(encoder->lookahead_samples())},
        draw_stream_serial());
    auto clock = std::make_unique<ManualAudioClock>();
    ManualAudioClock& manual_clock = *clock;
    Mixer mixer(argc == 4 ? MixMode::Both : MixMode::MicOnly, std::move(clock),
                std::make_unique<EnergyVoiceDetector>(), std::move(*encoder), make_capture_clock());
    mixer.start();

    std::vector<OggPages> stream;
    std::size_t speech_marks = 0;
    const auto mix = [&] {
        auto output = mixer.mix_encode_chunks();
        if (!output) {
            std::cerr << output.error().display() << "\n";
            std::exit(1);
        }
        for (const auto& item : output->audio) {
            if (const auto* packets = std::get_if<Packets>(&item)) {
                muxer.mux_packets(packets->packets, stream);
            } else {
                ++speech_marks;
            }
        }
        for (const auto& pages : stream) {
            out.write(reinterpret_cast<const char*>(pages.data()),
                      static_cast<std::streamsize>(pages.size()));
        }
        stream.clear();
    };

    // The clock runs until every input sample has been taken, rounded up to whole chunks.
    const std::size_t total_samples = std::max(mic.size(), system.size());
    for (std::size_t at = 0; at < total_samples; at += kBatchSamples) {
        const auto batch = [&](const std::vector<std::int16_t>& source) {
            return std::span(source).subspan(
                std::min(at, source.size()),
                std::min(kBatchSamples, source.size() - std::min(at, source.size())));
        };
        if (!batch(mic).empty()) {
            mixer.push_samples(CaptureSource::Mic, batch(mic));
        }
        if (!batch(system).empty()) {
            mixer.push_samples(CaptureSource::System, batch(system));
        }
        manual_clock.advance_ms(kBatchMs);
        mix();
    }
    const std::uint64_t audio_ms = (total_samples + kChunkSamples - 1) / kChunkSamples * kChunkMs;
    manual_clock.set_elapsed_ms(audio_ms);
    mix();

    std::cout << "chunks " << audio_ms / kChunkMs << ", speech marks " << speech_marks << "\n";
    return out ? 0 : 1;
}

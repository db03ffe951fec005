// The whole encode path (mix, detect, encode, mux) on 10 minutes of two-source audio, beside a bare libopus
// encode of the same mixed frames at the same settings and beside opusenc --speech on the same input, taken
// in turn over three rounds. Figures are "times real time", min/median/max.
//
// The lecture encoder tells libopus the signal is voice, and opusenc --speech tells it the same: that is the
// like-for-like peer. Plain opusenc lets libopus guess and, on this input at 32 kbit/s, picks its cheaper
// music coding; it is printed only as a note.
#include <opus.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

#include "encode/mixer.hpp"
#include "encode/ogg_muxer.hpp"

extern char** environ;

namespace {

using namespace tarvik::encode;
using tarvik::capture::CaptureSource;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kAudioSeconds = 600;
constexpr std::size_t kTotalSamples = kAudioSeconds * kSampleRateHz;
constexpr std::size_t kBatchSamples = 320;  // capture callbacks deliver about 20 ms at a time
constexpr int kRepeats = 3;

// A lecturer: a voiced tone with harmonics, syllables at 4 Hz and a pause every few seconds, over room noise.
// The computer's sound: a quieter two-note chord that comes and goes every 20 s.
void make_sources(std::vector<std::int16_t>& mic, std::vector<std::int16_t>& system) {
    std::mt19937 random(1234);
    std::normal_distribution<double> noise(0.0, 60.0);
    mic.resize(kTotalSamples);
    system.resize(kTotalSamples);
    for (std::size_t i = 0; i < kTotalSamples; ++i) {
        const double t = static_cast<double>(i) / kSampleRateHz;
        const double pitch_hz = 140.0 + 30.0 * std::sin(2 * M_PI * 0.3 * t);
        const double voiced = std::sin(2 * M_PI * pitch_hz * t) + 0.5 * std::sin(4 * M_PI * pitch_hz * t) +
                              0.25 * std::sin(6 * M_PI * pitch_hz * t);
        const double syllables = std::max(0.0, std::sin(2 * M_PI * 4.0 * t));
        const bool pausing = std::fmod(t, 7.0) > 5.5;
        mic[i] = static_cast<std::int16_t>((pausing ? 0.0 : 5000.0 * syllables * voiced) + noise(random));
        const bool playing = std::fmod(t, 20.0) < 12.0;
        system[i] = static_cast<std::int16_t>(
            playing ? 1500.0 * (std::sin(2 * M_PI * 330.0 * t) + std::sin(2 * M_PI * 495.0 * t)) : 0.0);
    }
}

// Keeps a copy of every chunk it is shown, to give the bare encoder exactly the frames the mixer made.
class RecordingDetector final : public VoiceDetector {
  public:
    explicit RecordingDetector(std::vector<std::int16_t>& chunks) : chunks_(chunks) {}
    bool detect_voice(std::span<const std::int16_t> samples, std::uint64_t at_ms) override {
        chunks_.insert(chunks_.end(), samples.begin(), samples.end());
        return inner_.detect_voice(samples, at_ms);
    }
    void reset_voice_detector() override { inner_.reset_voice_detector(); }

  private:
    EnergyVoiceDetector inner_;
    std::vector<std::int16_t>& chunks_;
};

struct PathResult {
    std::size_t stream_bytes = 0;
    std::size_t speech_marks = 0;
};

// The pipeline's work for a lecture: 20 ms batches of both sources, one mix_encode_chunks per batch, every
// chunk's packets through the muxer.
PathResult run_encode_path(const std::vector<std::int16_t>& mic, const std::vector<std::int16_t>& system,
                           std::unique_ptr<VoiceDetector> detector) {
    auto encoder = OpusVoiceEncoder::create();
    OggMuxer muxer(
        {opus_get_version_string(), kSampleRateHz, pre_skip_for_lookahead(encoder->lookahead_samples())},
        draw_stream_serial());
    auto clock = std::make_unique<ManualAudioClock>();
    ManualAudioClock& manual_clock = *clock;
    Mixer mixer(MixMode::Both, std::move(clock), std::move(detector), std::move(*encoder),
                make_capture_clock());
    mixer.start();

    PathResult result;
    std::vector<OggPages> stream;
    for (std::size_t at = 0; at < kTotalSamples; at += kBatchSamples) {
        mixer.push_samples(CaptureSource::Mic, std::span(mic).subspan(at, kBatchSamples));
        mixer.push_samples(CaptureSource::System, std::span(system).subspan(at, kBatchSamples));
        manual_clock.advance_ms(20);
        auto output = mixer.mix_encode_chunks();
        if (!output) {
            std::cerr << output.error().display() << "\n";
            std::exit(1);
        }
        for (const auto& item : output->audio) {
            if (const auto* packets = std::get_if<Packets>(&item)) {
                muxer.mux_packets(packets->packets, stream);
            } else {
                ++result.speech_marks;
            }
        }
        for (const auto& pages : stream) {
            result.stream_bytes += pages.size();
        }
        stream.clear();
    }
    return result;
}

// libopus alone, same settings, on the frames the mixer produced.
std::size_t run_bare_libopus(const std::vector<std::int16_t>& frames) {
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(kSampleRateHz, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000));
    opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    unsigned char packet[kMaxPacketBytes];
    std::size_t bytes = 0;
    for (std::size_t at = 0; at + kFrameSamples <= frames.size(); at += kFrameSamples) {
        bytes += static_cast<std::size_t>(
            opus_encode(encoder, frames.data() + at, static_cast<int>(kFrameSamples), packet, sizeof packet));
    }
    opus_encoder_destroy(encoder);
    return bytes;
}

bool run_opusenc(const std::filesystem::path& input, const std::filesystem::path& output, bool speech) {
    const std::string in = input.string();
    const std::string out = output.string();
    std::vector<const char*> argv = {"opusenc",    "--quiet",  "--raw",     "--raw-rate", "16000",
                                     "--raw-chan", "1",        "--bitrate", "32",         "--framesize",
                                     "20",         in.c_str(), out.c_str()};
    if (speech) {
        argv.insert(argv.begin() + 1, "--speech");
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "opusenc", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename Work>
double seconds_of(Work&& work) {
    const auto begin = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

double times_real_time(double seconds) {
    return kAudioSeconds / seconds;
}

double min_of(const std::vector<double>& values) {
    return *std::ranges::min_element(values);
}

double max_of(const std::vector<double>& values) {
    return *std::ranges::max_element(values);
}

double median_of(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

}  // namespace

int main() {
    std::vector<std::int16_t> mic;
    std::vector<std::int16_t> system;
    make_sources(mic, system);

    std::vector<std::int16_t> mixed_frames;
    mixed_frames.reserve(kTotalSamples);
    const PathResult reference =
        run_encode_path(mic, system, std::make_unique<RecordingDetector>(mixed_frames));

    const auto work = std::filesystem::temp_directory_path() / ("encode_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    {
        std::ofstream raw(work / "mixed.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(mixed_frames.data()),
                  static_cast<std::streamsize>(mixed_frames.size() * sizeof(std::int16_t)));
    }

    std::vector<double> path_s;
    std::vector<double> bare_s;
    std::vector<double> speech_s;
    std::vector<double> plain_s;
    bool opusenc_ran = true;
    std::size_t bare_bytes = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        path_s.push_back(
            seconds_of([&] { run_encode_path(mic, system, std::make_unique<EnergyVoiceDetector>()); }));
        bare_s.push_back(seconds_of([&] { bare_bytes = run_bare_libopus(mixed_frames); }));
        speech_s.push_back(seconds_of([&] {
            opusenc_ran = run_opusenc(work / "mixed.raw", work / "speech.opus", true) && opusenc_ran;
        }));
        plain_s.push_back(seconds_of([&] {
            opusenc_ran = run_opusenc(work / "mixed.raw", work / "plain.opus", false) && opusenc_ran;
        }));
    }
    std::filesystem::remove_all(work);

    std::printf("encode_bench: %zu s of two-source 16 kHz audio, %d rounds in turn, times real time\n",
                kAudioSeconds, kRepeats);
    std::printf("  %-40s %8s %8s %8s\n", "", "min", "median", "max");
    auto row = [](const char* label, const std::vector<double>& seconds) {
        std::printf("  %-40s %8.1f %8.1f %8.1f\n", label, times_real_time(max_of(seconds)),
                    times_real_time(median_of(seconds)), times_real_time(min_of(seconds)));
    };
    row("encode path (mix, detect, encode, mux)", path_s);
    row("bare libopus, same frames and settings", bare_s);
    if (opusenc_ran) {
        row("opusenc --speech --bitrate 32", speech_s);
    } else {
        std::printf("  opusenc: did not run (is opus-tools installed?)\n");
    }
    std::printf("  %zu stream bytes, %zu speech marks; bare libopus %zu packet bytes\n",
                reference.stream_bytes, reference.speech_marks, bare_bytes);
    const double overhead = median_of(path_s) / median_of(bare_s) - 1.0;
    std::printf("  path cost over bare libopus (medians): %+.1f%% (target < +10%%): %s\n", overhead * 100.0,
                overhead < 0.10 ? "met" : "MISSED");
    if (opusenc_ran) {
        const double speed = median_of(speech_s) / median_of(path_s);
        std::printf("  path speed relative to opusenc --speech (medians): %.2f (target > 1): %s\n", speed,
                    speed > 1 ? "met" : "MISSED");
        std::printf(
            "  note: plain opusenc, which codes this input in a different mode (mostly CELT), runs at %.1f x "
            "real time (median); it is no like-for-like peer\n",
            times_real_time(median_of(plain_s)));
    }
    return 0;
}

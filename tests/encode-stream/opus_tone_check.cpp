// Decodes an Ogg Opus file with libopusfile and checks its length and its strongest frequency.
//
//   opus_tone_check FILE.opus EXPECTED_HZ EXPECTED_SAMPLES_48K
//
// Prints what it found; exits 1 when the length differs or the strongest frequency is more than 5 Hz off.
#include <opusfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// Power of one frequency over the samples (Goertzel).
double power_at(const std::vector<float>& samples, double frequency_hz, double rate_hz) {
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency_hz / rate_hz);
    double previous = 0.0;
    double before_previous = 0.0;
    for (const float sample : samples) {
        const double current = sample + coefficient * previous - before_previous;
        before_previous = previous;
        previous = current;
    }
    return previous * previous + before_previous * before_previous - coefficient * previous * before_previous;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: opus_tone_check FILE.opus EXPECTED_HZ EXPECTED_SAMPLES_48K\n";
        return 2;
    }
    const double expected_hz = std::atof(argv[2]);
    const long long expected_samples = std::atoll(argv[3]);

    int error = 0;
    OggOpusFile* file = op_open_file(argv[1], &error);
    if (file == nullptr) {
        std::cerr << "op_open_file failed: " << error << "\n";
        return 1;
    }
    std::vector<float> decoded;
    std::vector<float> buffer(5760);
    int read = 0;
    while ((read = op_read_float(file, buffer.data(), static_cast<int>(buffer.size()), nullptr)) > 0) {
        decoded.insert(decoded.end(), buffer.begin(), buffer.begin() + read);
    }
    const int channels = op_channel_count(file, -1);
    op_free(file);
    if (read < 0) {
        std::cerr << "op_read_float failed: " << read << "\n";
        return 1;
    }

    // The strongest frequency between 50 Hz and 7.9 kHz in 1 Hz steps, over the second second (clear of the
    // encoder's start-up; one second resolves 1 Hz).
    const auto window_start = std::min<std::ptrdiff_t>(std::ssize(decoded), 48000);
    const auto window_end = std::min<std::ptrdiff_t>(std::ssize(decoded), 96000);
    const std::vector<float> window(decoded.begin() + window_start, decoded.begin() + window_end);
    double best_hz = 0.0;
    double best_power = -1.0;
    for (double hz = 50.0; hz < 7900.0; hz += 1.0) {
        const double power = power_at(window, hz, 48000.0);
        if (power > best_power) {
            best_power = power;
            best_hz = hz;
        }
    }
    std::cout << "channels " << channels << ", samples " << decoded.size() << ", strongest " << best_hz
              << " Hz\n";
    const bool ok = channels == 1 && static_cast<long long>(decoded.size()) == expected_samples &&
                    std::abs(best_hz - expected_hz) <= 5.0;
    return ok ? 0 : 1;
}

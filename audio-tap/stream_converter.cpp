#include "audio-tap/stream_converter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace tarvik::tap {
namespace {

constexpr int zero_crossings = 16;
constexpr double kaiser_beta = 8.0;  // about 80 dB stop-band attenuation
constexpr double cutoff_of_nyquist = 0.9;
constexpr std::size_t phase_count = 256;

// Modified Bessel function of the first kind, order 0, by its power series.
double bessel_i0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) {
            break;
        }
    }
    return sum;
}

// The windowed sinc at t input samples from the output position, for a cutoff of `cutoff` × the input Nyquist
// frequency.
double kernel(double t, double cutoff) {
    const double x = cutoff * t;  // in zero crossings
    const double u = x / zero_crossings;
    if (std::abs(u) >= 1) {
        return 0;
    }
    const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return cutoff * sinc * bessel_i0(kaiser_beta * std::sqrt(1 - u * u)) / bessel_i0(kaiser_beta);
}

float dot(const float* filter, const float* samples, std::size_t count) {
    float sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += filter[i] * samples[i];
    }
    return sum;
}

std::int16_t to_pcm16(float sample) {
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(sample * 32768.0), -32768.0, 32767.0));
}

bool rate_supported(double rate_hz) {
    return std::isfinite(rate_hz) && rate_hz >= StreamConverter::min_rate_hz &&
           rate_hz <= StreamConverter::max_rate_hz;
}

}  // namespace

Result<StreamConverter> StreamConverter::create(double input_rate_hz, std::uint32_t channels,
                                                double output_rate_hz) {
    std::ostringstream refusal;
    if (!rate_supported(input_rate_hz) || !rate_supported(output_rate_hz)) {
        refusal << "rates must lie within " << min_rate_hz << " to " << max_rate_hz << " Hz, got "
                << input_rate_hz << " to " << output_rate_hz << " Hz";
    } else if (input_rate_hz > output_rate_hz * max_downsampling_factor) {
        refusal << input_rate_hz << " to " << output_rate_hz << " Hz divides the rate by more than "
                << max_downsampling_factor;
    } else if (channels == 0 || channels > max_channels) {
        refusal << channels << " channels, expected 1 to " << max_channels;
    }
    if (!refusal.view().empty()) {
        return std::unexpected(refusal.str());
    }
    const double cutoff = cutoff_of_nyquist * std::min(1.0, output_rate_hz / input_rate_hz);
    const auto half_taps = static_cast<std::size_t>(std::floor(zero_crossings / cutoff)) + 1;
    const std::size_t taps = 2 * half_taps;
    std::vector<float> phases((phase_count + 1) * taps);
    for (std::size_t phase = 0; phase <= phase_count; ++phase) {
        const double fraction = static_cast<double>(phase) / phase_count;
        float* filter = &phases[phase * taps];
        double sum = 0;
        for (std::size_t i = 0; i < taps; ++i) {
            // Tap i weighs the input sample (i - (half_taps - 1)) places from the one before the output
            // position.
            const double t = static_cast<double>(i) - static_cast<double>(half_taps - 1) - fraction;
            filter[i] = static_cast<float>(kernel(t, cutoff));
            sum += filter[i];
        }
        // Unit gain at 0 Hz for every position.
        for (std::size_t i = 0; i < taps; ++i) {
            filter[i] = static_cast<float>(filter[i] / sum);
        }
    }
    return StreamConverter{channels, input_rate_hz / output_rate_hz, half_taps, std::move(phases)};
}

StreamConverter::StreamConverter(std::uint32_t channels, double step, std::size_t half_taps,
                                 std::vector<float> phases)
    : channels_(channels),
      step_(step),
      half_taps_(half_taps),
      phases_(std::move(phases)),
      // Silence before the first sample, so that the first output sits on the first input sample.
      history_(half_taps - 1, 0.0F),
      position_(static_cast<double>(half_taps - 1)) {}

void StreamConverter::convert(std::span<const float> interleaved, std::vector<std::int16_t>& out) {
    const std::size_t frames = interleaved.size() / channels_;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (std::uint32_t channel = 0; channel < channels_; ++channel) {
            const float sample = interleaved[frame * channels_ + channel];
            sum += std::isfinite(sample) ? sample : 0.0F;
        }
        history_.push_back(sum / static_cast<float>(channels_));
    }

    const std::size_t taps = 2 * half_taps_;
    while (true) {
        const double base = std::floor(position_);
        const auto first = static_cast<std::size_t>(base) - (half_taps_ - 1);
        if (first + taps > history_.size()) {
            break;
        }
        const double scaled = (position_ - base) * phase_count;
        const auto phase = static_cast<std::size_t>(scaled);
        const auto weight = static_cast<float>(scaled - static_cast<double>(phase));
        const float* samples = &history_[first];
        float sample = dot(&phases_[phase * taps], samples, taps);
        if (weight > 0) {
            sample += weight * (dot(&phases_[(phase + 1) * taps], samples, taps) - sample);
        }
        out.push_back(to_pcm16(sample));
        position_ += step_;
    }

    const std::size_t needed_from =
        std::min(static_cast<std::size_t>(std::floor(position_)) - (half_taps_ - 1), history_.size());
    if (needed_from > 0) {
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(needed_from));
        position_ -= static_cast<double>(needed_from);
    }
}

}  // namespace tarvik::tap

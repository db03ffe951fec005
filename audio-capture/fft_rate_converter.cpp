#include "audio-capture/fft_rate_converter.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <stdexcept>

namespace tarvik::capture {
namespace {

// Rough cost of a KISS FFT of complex length n: it factors n and pays about n × p per factor p (radices 2 to
// 5 have fast paths; larger primes fall to the generic butterfly).
double fft_cost(std::size_t n) {
    double cost = 0;
    std::size_t rest = n;
    for (std::size_t p = 2; p * p <= rest; ++p) {
        while (rest % p == 0) {
            cost += static_cast<double>(n) * static_cast<double>(p <= 5 ? p : 2 * p);
            rest /= p;
        }
    }
    if (rest > 1)
        cost += static_cast<double>(n) * static_cast<double>(rest <= 5 ? rest : 2 * rest);
    return cost;
}

// Zeroth-order modified Bessel function of the first kind, for the Kaiser window.
double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// Kaiser beta and attenuation of the anti-aliasing filter: about 86 dB in the stop band.
constexpr double kStopbandDb = 86.0;
constexpr double kKaiserBeta = 0.1102 * (kStopbandDb - 8.7);

struct KissFree {
    void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};
using KissPlan = std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, KissFree>;

}  // namespace

struct FftRateConverter::Fft {
    std::size_t input_length;   // real transform length on the input side
    std::size_t output_length;  // on the output side; input_length / output_length = input rate / output rate
    std::size_t bins;           // bins carried across: those below both Nyquist frequencies
    KissPlan forward;
    KissPlan inverse;
    std::vector<std::complex<float>> response;  // the filter's spectrum, scaled for the round trip
    std::vector<kiss_fft_cpx> input_spectrum;
    std::vector<kiss_fft_cpx> output_spectrum;  // bins at and above `bins` stay zero
    std::vector<float> output_frame;
};

FftRateConverter::FftRateConverter(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz) {
    if (input_rate_hz == 0 || output_rate_hz == 0)
        throw std::invalid_argument("sample rate 0");
    const std::size_t g = std::gcd(input_rate_hz, output_rate_hz);
    const std::size_t in_unit = input_rate_hz / g;
    const std::size_t out_unit = output_rate_hz / g;
    const std::size_t k = std::max<std::size_t>(1, (256 + in_unit - 1) / in_unit);
    input_block_ = k * in_unit;
    output_block_ = k * out_unit;

    // The filter has input_block + 1 taps, so one block's linear convolution spans 2 × input_block + 1 frames
    // and must fit the transform without wrapping: t ≥ 2k + 1 units. Among the lengths from there up to twice
    // that, take the cheapest pair; 48 kHz, for example, runs on 540/180 instead of the awkward 2·3·43 sizes.
    std::size_t best_t = 0;
    double best_cost = 0;
    for (std::size_t t = 2 * k + 1; t <= 4 * k + 2; ++t) {
        if ((t * in_unit) % 2 != 0 || (t * out_unit) % 2 != 0)
            continue;  // real transforms need even lengths
        double cost = fft_cost(t * in_unit / 2) + fft_cost(t * out_unit / 2);
        if (best_t == 0 || cost < best_cost) {
            best_t = t;
            best_cost = cost;
        }
    }
    fft_ = std::make_unique<Fft>();
    Fft& fft = *fft_;
    fft.input_length = best_t * in_unit;
    fft.output_length = best_t * out_unit;
    fft.bins =
        std::min(fft.input_length, fft.output_length) / 2;  // the Nyquist bin of the smaller side is left out
    fft.forward.reset(kiss_fftr_alloc(static_cast<int>(fft.input_length), 0, nullptr, nullptr));
    fft.inverse.reset(kiss_fftr_alloc(static_cast<int>(fft.output_length), 1, nullptr, nullptr));
    if (!fft.forward || !fft.inverse)
        throw std::bad_alloc();

    // Windowed-sinc low-pass at the input rate, centred on input_block / 2 so the delay is exactly half a
    // block. Its stop band starts at the lower Nyquist frequency; the transition width follows from the
    // Kaiser design.
    const std::size_t taps = input_block_ + 1;
    const double centre = static_cast<double>(input_block_) / 2.0;
    const double nyquist_hz = std::min(input_rate_hz, output_rate_hz) / 2.0;
    const double transition_hz =
        (kStopbandDb - 8.0) / (2.285 * 2.0 * M_PI * static_cast<double>(taps - 1)) * input_rate_hz;
    const double cutoff = (nyquist_hz - transition_hz / 2.0) / input_rate_hz;  // cycles per input frame
    std::vector<float> impulse(fft.input_length, 0.0f);
    double gain = 0;
    for (std::size_t n = 0; n < taps; ++n) {
        double x = static_cast<double>(n) - centre;
        double sinc = x == 0 ? 2.0 * cutoff : std::sin(2.0 * M_PI * cutoff * x) / (M_PI * x);
        double r = x / (centre + 0.5);
        double window =
            bessel_i0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(kKaiserBeta);
        impulse[n] = static_cast<float>(sinc * window);
        gain += sinc * window;
    }
    // Unity gain at DC, and the 1 / input_length of the unnormalised round trip folded in.
    const float scale = static_cast<float>(1.0 / (gain * static_cast<double>(fft.input_length)));
    std::vector<kiss_fft_cpx> spectrum(fft.input_length / 2 + 1);
    kiss_fftr(fft.forward.get(), impulse.data(), spectrum.data());
    fft.response.resize(fft.bins);
    for (std::size_t b = 0; b < fft.bins; ++b)
        fft.response[b] = {spectrum[b].r * scale, spectrum[b].i * scale};

    fft.input_spectrum.resize(fft.input_length / 2 + 1);
    fft.output_spectrum.assign(fft.output_length / 2 + 1, kiss_fft_cpx{0.0f, 0.0f});
    fft.output_frame.resize(fft.output_length);
    frame_.assign(fft.input_length, 0.0f);
    overlap_.assign(fft.output_length, 0.0f);
}

FftRateConverter::~FftRateConverter() = default;
FftRateConverter::FftRateConverter(FftRateConverter&&) noexcept = default;
FftRateConverter& FftRateConverter::operator=(FftRateConverter&&) noexcept = default;

void FftRateConverter::process(std::span<const float> input, std::vector<float>& output) {
    while (!input.empty()) {
        std::size_t take = std::min(input.size(), input_block_ - filled_);
        std::copy_n(input.begin(), take, frame_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += take;
        input = input.subspan(take);
        if (filled_ == input_block_) {
            run_block(output);
            filled_ = 0;
        }
    }
}

void FftRateConverter::run_block(std::vector<float>& output) {
    Fft& fft = *fft_;
    // frame_ beyond input_block_ is always zero: the padding that keeps the convolution linear.
    kiss_fftr(fft.forward.get(), frame_.data(), fft.input_spectrum.data());
    for (std::size_t b = 0; b < fft.bins; ++b) {
        std::complex<float> x{fft.input_spectrum[b].r, fft.input_spectrum[b].i};
        std::complex<float> y = x * fft.response[b];
        fft.output_spectrum[b] = {y.real(), y.imag()};
    }
    kiss_fftri(fft.inverse.get(), fft.output_spectrum.data(), fft.output_frame.data());
    for (std::size_t i = 0; i < fft.output_length; ++i)
        overlap_[i] += fft.output_frame[i];
    output.insert(output.end(), overlap_.begin(),
                  overlap_.begin() + static_cast<std::ptrdiff_t>(output_block_));
    std::copy(overlap_.begin() + static_cast<std::ptrdiff_t>(output_block_), overlap_.end(),
              overlap_.begin());
    std::fill(overlap_.end() - static_cast<std::ptrdiff_t>(output_block_), overlap_.end(), 0.0f);
}

}  // namespace tarvik::capture

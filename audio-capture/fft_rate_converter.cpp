#include "audio-capture/fft_rate_converter.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace tarvik::capture {
namespace {

// Rough cost of a KISS FFT of complex length n: it factors n and pays about n × p per factor p.
double fft_cost(std::size_t n) {
    double cost = 0;
    std::size_t rest = n;
    for (std::size_t p = 2; p * p <= rest; ++p) {
        while (rest % p == 0) {
            cost += static_cast<double>(n) * static_cast<double>(p);
            rest /= p;
        }
    }
    if (rest > 1) {
        cost += static_cast<double>(n) * static_cast<double>(rest);
    }
    return cost;
}

// The product of n's prime factors above 5. KISS FFT has fast butterflies for 2 to 5 only; its generic one
// allocates a scratch buffer on every call, which the audio thread must not do.
std::size_t rough_part(std::size_t n) {
    for (std::size_t p : {2, 3, 5}) {
        while (n % p == 0) {
            n /= p;
        }
    }
    return n;
}

std::size_t ceil_div(std::size_t a, std::size_t b) {
    return (a + b - 1) / b;
}

// Zeroth-order modified Bessel function of the first kind, for the Kaiser window.
double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) {
            break;
        }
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

// The lowest bins of the DFT of a real frame of length n whose samples from `support` on are zero. When n has
// no prime factor above 5, KISS FFT does it. Otherwise one Cooley–Tukey step by hand keeps KISS FFT's
// allocating generic radix out: with n = p × m, the p decimated sub-frames x[r + p·j] get their m-point DFTs
// directly (only their first ⌈support / p⌉ samples are nonzero, and being real only half their bins need
// computing), and bin k is the sum of W_n^(r·k) · Y_r[k mod m] over r. The first stage costs about
// support × m / 2 real-by-complex products whatever p is, the second bins × p complex ones, so p is the
// divisor of n that balances the two. Real and imaginary parts are kept apart, in contiguous rows, so that
// both stages vectorise.
class LowBinsRealDft {
  public:
    static constexpr std::size_t kLanes = 4;  // bins summed side by side in one register
    using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

    LowBinsRealDft(std::size_t length, std::size_t bins, std::size_t support)
        : decimation_(rough_part(length) == 1 ? 1 : best_decimation(length, bins, support)),
          sub_length_(length / decimation_),
          bins_(bins) {
        if (decimation_ == 1) {
            plan_.reset(kiss_fftr_alloc(static_cast<int>(length), 0, nullptr, nullptr));
            if (!plan_) {
                throw std::bad_alloc();
            }
            spectrum_.resize(length / 2 + 1);
            return;
        }
        sub_span_ = std::min(sub_length_, ceil_div(support, decimation_));
        sub_half_ = sub_length_ / 2 + 1;
        auto twiddle = [](std::size_t turn, std::size_t period) {
            return std::polar(1.0,
                              -2.0 * M_PI * static_cast<double>(turn % period) / static_cast<double>(period));
        };
        sub_twiddles_ = Split(sub_span_ * sub_half_);
        for (std::size_t j = 0; j < sub_span_; ++j) {
            for (std::size_t q = 0; q < sub_half_; ++q) {
                sub_twiddles_.set(j * sub_half_ + q, twiddle(j * q, sub_length_));
            }
        }
        // Rows padded so that the sums may read a whole group of lanes past a row's last bin.
        sub_stride_ = (sub_length_ + kLanes - 1) / kLanes * kLanes;
        twiddle_stride_ = bins_ + kLanes;
        twiddles_ = Split(decimation_ * twiddle_stride_);
        for (std::size_t r = 0; r < decimation_; ++r) {
            for (std::size_t k = 0; k < bins_; ++k) {
                twiddles_.set(r * twiddle_stride_ + k, twiddle(r * k, length));
            }
        }
        sub_spectra_ = Split(decimation_ * sub_stride_);
    }

    // Estimated work per frame, in the units of fft_cost.
    static double cost(std::size_t length, std::size_t bins, std::size_t support) {
        if (rough_part(length) == 1) {
            return fft_cost(length / 2);
        }
        return by_hand_cost(length, best_decimation(length, bins, support), bins, support);
    }

    // Writes bins [0, bins) of frame's spectrum to out.
    void transform(const float* frame, std::complex<float>* out) {
        if (decimation_ == 1) {
            kiss_fftr(plan_.get(), frame, reinterpret_cast<kiss_fft_cpx*>(spectrum_.data()));
            std::copy_n(spectrum_.begin(), bins_, out);
            return;
        }
        // All p sub-spectra Y_r first, one row each.
        sub_spectra_.zero();
        for (std::size_t r = 0; r < decimation_; ++r) {
            float* __restrict y_re = &sub_spectra_.re[r * sub_stride_];
            float* __restrict y_im = &sub_spectra_.im[r * sub_stride_];
            for (std::size_t j = 0; j < sub_span_; ++j) {
                const float x = frame[r + decimation_ * j];
                const float* __restrict w_re = &sub_twiddles_.re[j * sub_half_];
                const float* __restrict w_im = &sub_twiddles_.im[j * sub_half_];
                for (std::size_t q = 0; q < sub_half_; ++q) {
                    y_re[q] += x * w_re[q];
                    y_im[q] += x * w_im[q];
                }
            }
            for (std::size_t q = sub_half_; q < sub_length_; ++q) {
                y_re[q] = y_re[sub_length_ - q];
                y_im[q] = -y_im[sub_length_ - q];
            }
        }
        // Then bin k = k0 + q, for each run of m bins from k0 and each group of lanes in it, summed over r in
        // registers.
        for (std::size_t k0 = 0; k0 < bins_; k0 += sub_length_) {
            const std::size_t count = std::min(sub_length_, bins_ - k0);
            for (std::size_t q0 = 0; q0 < count; q0 += kLanes) {
                Lanes sum_re = {};
                Lanes sum_im = {};
                for (std::size_t r = 0; r < decimation_; ++r) {
                    const Lanes t_re = load(&twiddles_.re[r * twiddle_stride_ + k0 + q0]);
                    const Lanes t_im = load(&twiddles_.im[r * twiddle_stride_ + k0 + q0]);
                    const Lanes y_re = load(&sub_spectra_.re[r * sub_stride_ + q0]);
                    const Lanes y_im = load(&sub_spectra_.im[r * sub_stride_ + q0]);
                    sum_re += t_re * y_re - t_im * y_im;
                    sum_im += t_re * y_im + t_im * y_re;
                }
                for (std::size_t lane = 0; lane < kLanes && q0 + lane < count; ++lane) {
                    out[k0 + q0 + lane] = {sum_re[lane], sum_im[lane]};
                }
            }
        }
    }

  private:
    // A complex product counts twice a real-by-complex one.
    static double by_hand_cost(std::size_t length, std::size_t p, std::size_t bins, std::size_t support) {
        const std::size_t sub_length = length / p;
        const std::size_t sub_span = std::min(sub_length, ceil_div(support, p));
        return static_cast<double>(p * (sub_span * (sub_length / 2 + 1) + 2 * bins));
    }

    static std::size_t best_decimation(std::size_t length, std::size_t bins, std::size_t support) {
        std::size_t best = length;
        for (std::size_t p = 2; p < length; ++p) {
            if (length % p == 0 &&
                by_hand_cost(length, p, bins, support) < by_hand_cost(length, best, bins, support)) {
                best = p;
            }
        }
        return best;
    }

    static Lanes load(const float* from) {
        Lanes lanes;
        std::memcpy(&lanes, from, sizeof lanes);
        return lanes;
    }

    struct Split {
        Split() = default;
        explicit Split(std::size_t size) : re(size), im(size) {}
        void set(std::size_t i, std::complex<double> value) {
            re[i] = static_cast<float>(value.real());
            im[i] = static_cast<float>(value.imag());
        }
        void zero() {
            std::fill(re.begin(), re.end(), 0.0f);
            std::fill(im.begin(), im.end(), 0.0f);
        }
        std::vector<float> re;
        std::vector<float> im;
    };

    std::size_t decimation_;
    std::size_t sub_length_;
    std::size_t bins_;
    std::size_t sub_span_ = 0;
    std::size_t sub_half_ = 0;
    KissPlan plan_;
    std::vector<std::complex<float>> spectrum_;  // KISS FFT's output
    Split sub_twiddles_;                         // W_m^(j·q), row j, the first half of the bins
    Split twiddles_;                             // W_n^(r·k), row r
    Split sub_spectra_;                          // Y_r, row r
    std::size_t sub_stride_ = 0;
    std::size_t twiddle_stride_ = 0;
};

}  // namespace

struct FftRateConverter::Fft {
    std::size_t input_length;   // real transform length on the input side
    std::size_t output_length;  // on the output side; input_length / output_length = input rate / output rate
    std::size_t bins;           // bins carried across: those below both Nyquist frequencies
    std::optional<LowBinsRealDft> forward;
    KissPlan inverse;
    std::vector<std::complex<float>> response;  // the filter's spectrum, scaled for the round trip
    std::vector<std::complex<float>> input_spectrum;
    std::vector<kiss_fft_cpx> output_spectrum;  // bins at and above `bins` stay zero
    std::vector<float> output_frame;
};

std::pair<std::size_t, std::size_t> FftRateConverter::block_frames(std::uint32_t input_rate_hz,
                                                                   std::uint32_t output_rate_hz) {
    const std::size_t g = std::gcd(input_rate_hz, output_rate_hz);
    const std::size_t in_unit = input_rate_hz / g;
    const std::size_t k = std::max<std::size_t>(1, (256 + in_unit - 1) / in_unit);
    return {k * in_unit, k * (output_rate_hz / g)};
}

FftRateConverter::FftRateConverter(std::uint32_t input_rate_hz, std::uint32_t output_rate_hz) {
    if (input_rate_hz == 0 || output_rate_hz == 0) {
        throw std::invalid_argument("sample rate 0");
    }
    const std::size_t g = std::gcd(input_rate_hz, output_rate_hz);
    const std::size_t in_unit = input_rate_hz / g;
    const std::size_t out_unit = output_rate_hz / g;
    std::tie(input_block_frames_, output_block_frames_) = block_frames(input_rate_hz, output_rate_hz);
    const std::size_t k = input_block_frames_ / in_unit;

    // The filter's taps sit at 1 … input_block − 1, so one block's linear convolution ends before frame
    // 2 × input_block and fits the transform without wrapping from t = 2k units on. Among the lengths from
    // there up to twice that, take the cheapest pair; 48 kHz, for example, runs on 540/180 instead of the
    // awkward 2²·3·43 sizes.
    // t itself takes no factor above 5 (a power of two is always in range), so the output side, a divisor of
    // 16000's multiples, never has one and the input side has only the rate's own (7² at 44.1 kHz). Another
    // output rate, which only the tap helper's command line asks for, may put KISS FFT's allocating generic
    // radix on the output side; the tap's conversion thread may allocate.
    std::size_t best_t = 0;
    double best_cost = 0;
    for (std::size_t t = 2 * k; t <= 4 * k; ++t) {
        // KISS FFT's real transforms need even lengths and radices up to 5; the hand-written step that takes
        // an input length with larger factors works on odd lengths too.
        const bool input_on_kiss = rough_part(t * in_unit) == 1;
        if ((input_on_kiss && (t * in_unit) % 2 != 0) || (t * out_unit) % 2 != 0 || rough_part(t) != 1) {
            continue;
        }
        const std::size_t bins = std::min(t * in_unit, t * out_unit) / 2;
        double cost =
            LowBinsRealDft::cost(t * in_unit, bins, input_block_frames_) + fft_cost(t * out_unit / 2);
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
    fft.forward.emplace(fft.input_length, fft.bins,
                        input_block_frames_);  // neither a block nor the taps reach further
    fft.inverse.reset(kiss_fftr_alloc(static_cast<int>(fft.output_length), 1, nullptr, nullptr));
    if (!fft.inverse) {
        throw std::bad_alloc();
    }

    // Windowed-sinc low-pass at the input rate, centred on input_block / 2 so the delay is exactly half a
    // block. Its stop band starts at the lower Nyquist frequency; the transition width follows from the
    // Kaiser design over 0 … input_block. Its two end taps are left out: the window weighs them 1 / I0(β),
    // about 0.0015, on a sinc tail, so together they add under 10⁻⁵ to the response, and without them the
    // transform can be one unit shorter.
    const std::size_t taps = input_block_frames_ - 1;
    const double centre = static_cast<double>(input_block_frames_) / 2.0;
    const double nyquist_hz = std::min(input_rate_hz, output_rate_hz) / 2.0;
    const double transition_hz =
        (kStopbandDb - 8.0) / (2.285 * 2.0 * M_PI * static_cast<double>(input_block_frames_)) * input_rate_hz;
    const double cutoff = (nyquist_hz - transition_hz / 2.0) / input_rate_hz;  // cycles per input frame
    std::vector<float> impulse(fft.input_length, 0.0f);
    double gain = 0;
    for (std::size_t n = 1; n <= taps; ++n) {
        double x = static_cast<double>(n) - centre;
        double sinc = x == 0 ? 2.0 * cutoff : std::sin(2.0 * M_PI * cutoff * x) / (M_PI * x);
        double r = x / centre;
        double window =
            bessel_i0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(kKaiserBeta);
        impulse[n] = static_cast<float>(sinc * window);
        gain += sinc * window;
    }
    // Unity gain at DC, and the 1 / input_length of the unnormalised round trip folded in.
    const float scale = static_cast<float>(1.0 / (gain * static_cast<double>(fft.input_length)));
    fft.response.resize(fft.bins);
    fft.forward->transform(impulse.data(), fft.response.data());
    for (auto& bin : fft.response) {
        bin *= scale;
    }

    fft.input_spectrum.resize(fft.bins);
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
        std::size_t take = std::min(input.size(), input_block_frames_ - filled_frames_);
        std::copy_n(input.begin(), take, frame_.begin() + static_cast<std::ptrdiff_t>(filled_frames_));
        filled_frames_ += take;
        input = input.subspan(take);
        if (filled_frames_ == input_block_frames_) {
            run_block(output);
            filled_frames_ = 0;
        }
    }
}

void FftRateConverter::run_block(std::vector<float>& output) {
    Fft& fft = *fft_;
    // frame_ beyond input_block_frames_ is always zero: the padding that keeps the convolution linear.
    fft.forward->transform(frame_.data(), fft.input_spectrum.data());
    for (std::size_t b = 0; b < fft.bins; ++b) {
        std::complex<float> y = fft.input_spectrum[b] * fft.response[b];
        fft.output_spectrum[b] = {y.real(), y.imag()};
    }
    kiss_fftri(fft.inverse.get(), fft.output_spectrum.data(), fft.output_frame.data());
    for (std::size_t i = 0; i < fft.output_length; ++i) {
        overlap_[i] += fft.output_frame[i];
    }
    output.insert(output.end(), overlap_.begin(),
                  overlap_.begin() + static_cast<std::ptrdiff_t>(output_block_frames_));
    std::copy(overlap_.begin() + static_cast<std::ptrdiff_t>(output_block_frames_), overlap_.end(),
              overlap_.begin());
    std::fill(overlap_.end() - static_cast<std::ptrdiff_t>(output_block_frames_), overlap_.end(), 0.0f);
}

}  // namespace tarvik::capture

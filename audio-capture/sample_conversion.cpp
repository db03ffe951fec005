#include "audio-capture/sample_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvik::capture {
namespace {

template <typename T>
T read_sample(const std::byte* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

float sanitize(float x) {
    if (std::isnan(x)) {
        return 0.0f;
    }
    if (std::isinf(x)) {
        return x > 0 ? 1.0f : -1.0f;
    }
    return x;
}

// Appends one converted value per whole sample in the block.
template <typename T, typename Convert>
void convert_all(std::span<const std::byte> bytes, std::vector<float>& out, Convert convert) {
    std::size_t count = bytes.size() / sizeof(T);
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = convert(read_sample<T>(bytes.data() + i * sizeof(T)));
    }
}

}  // namespace

void convert_block(const platform::InputBlock& block, std::vector<float>& out) {
    using platform::SampleFormat;
    out.clear();
    switch (block.format) {
        case SampleFormat::I8:
            convert_all<std::int8_t>(block.bytes, out, [](std::int8_t x) { return x * 0x1p-7f; });
            break;
        case SampleFormat::I16:
            convert_all<std::int16_t>(block.bytes, out, [](std::int16_t x) { return x * 0x1p-15f; });
            break;
        case SampleFormat::I24In32:
            // The top byte of the word carries no audio; sign-extend from bit 23 whatever it holds.
            convert_all<std::uint32_t>(block.bytes, out, [](std::uint32_t x) {
                return static_cast<float>(static_cast<std::int32_t>(x << 8) >> 8) * 0x1p-23f;
            });
            break;
        case SampleFormat::I32:
            convert_all<std::int32_t>(block.bytes, out,
                                      [](std::int32_t x) { return static_cast<float>(x) * 0x1p-31f; });
            break;
        case SampleFormat::U8:
            convert_all<std::uint8_t>(block.bytes, out, [](std::uint8_t x) { return (x - 128) * 0x1p-7f; });
            break;
        case SampleFormat::U16:
            convert_all<std::uint16_t>(block.bytes, out,
                                       [](std::uint16_t x) { return (x - 32768) * 0x1p-15f; });
            break;
        case SampleFormat::F32:
            convert_all<float>(block.bytes, out, sanitize);
            break;
        case SampleFormat::F64:
            convert_all<double>(block.bytes, out, [](double x) { return sanitize(static_cast<float>(x)); });
            break;
        case SampleFormat::Unsupported:
            break;
    }
}

void downmix(std::span<const float> interleaved, std::uint16_t channels, std::vector<float>& mono) {
    mono.clear();
    if (channels == 0) {
        return;
    }
    std::size_t frames = interleaved.size() / channels;
    mono.resize(frames);
    if (channels == 1) {
        std::copy_n(interleaved.begin(), frames, mono.begin());
        return;
    }
    const float reciprocal = 1.0f / static_cast<float>(channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float* samples = interleaved.data() + frame * channels;
        float sum = 0.0f;
        for (std::uint16_t c = 0; c < channels; ++c) {
            sum += samples[c];
        }
        mono[frame] = sum * reciprocal;
    }
}

std::int16_t to_pcm16(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::round(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace tarvik::capture

/*
 * Feeds small byte blocks to convert_block and float frames to downmix and compares the results
 * with values worked out by hand. Integer inputs are powers of two or range ends, so the quotients
 * are exact floats and EXPECT_EQ can compare whole vectors. A table drives the conversions, each
 * row going through bytes_of and convert.
 */
#include "audio-capture/sample_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tarvik::capture {
namespace {

using platform::InputBlock;
using platform::SampleFormat;

template <typename T>
std::vector<std::byte> bytes_of(std::initializer_list<T> values) {
    // Copies the object representation, so multi-byte samples carry the byte order of the host
    // running the test.
    std::vector<std::byte> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

std::vector<float> convert(SampleFormat format, const std::vector<std::byte>& bytes) {
    std::vector<float> out{99.0f};  // stale content must not survive
    convert_block(InputBlock{format, bytes}, out);
    return out;
}

TEST(ConvertBlock, EachFormatScalesToFloat) {
    struct Case {
        const char* name;
        SampleFormat format;
        std::vector<std::byte> bytes;
        std::vector<float> expected;
    };
    // In the "i24 in 32" row only the low 24 bits count: 0x7fc00000 has the low part 0xc00000,
    // which is -4194304 as a signed 24-bit number, and -4194304 / 8388608 = -0.5. The last row
    // reads 0x00 0x40 as little-endian 16384 and leaves the odd byte 0x01 unused.
    const Case cases[] = {
        {"i8", SampleFormat::I8, bytes_of<std::int8_t>({-128, 64, 0}), {-1.0f, 0.5f, 0.0f}},
        {"i16",
         SampleFormat::I16,
         bytes_of<std::int16_t>({-32768, 16384, 32767}),
         {-1.0f, 0.5f, 32767 / 32768.0f}},
        {"i24 in 32",
         SampleFormat::I24In32,
         bytes_of<std::uint32_t>({0x00400000, 0x00800000, 0xff800000, 0x7fc00000}),
         {0.5f, -1.0f, -1.0f, -0.5f}},
        {"i32",
         SampleFormat::I32,
         bytes_of<std::int32_t>({std::numeric_limits<std::int32_t>::min(), 1 << 30}),
         {-1.0f, 0.5f}},
        {"u8", SampleFormat::U8, bytes_of<std::uint8_t>({0, 128, 192}), {-1.0f, 0.0f, 0.5f}},
        {"u16", SampleFormat::U16, bytes_of<std::uint16_t>({0, 32768, 49152}), {-1.0f, 0.0f, 0.5f}},
        {"f32 with NaN and infinities",
         SampleFormat::F32,
         bytes_of<float>({0.25f, NAN, INFINITY, -INFINITY, 1.5f}),
         {0.25f, 0.0f, 1.0f, -1.0f, 1.5f}},
        {"f64", SampleFormat::F64, bytes_of<double>({-0.75, std::nan(""), 1e300}), {-0.75f, 0.0f, 1.0f}},
        {"unsupported", SampleFormat::Unsupported, bytes_of<std::int16_t>({1, 2}), {}},
        {"shorter than one sample", SampleFormat::I32, bytes_of<std::int16_t>({1}), {}},
        {"trailing partial sample dropped",
         SampleFormat::I16,
         bytes_of<std::uint8_t>({0x00, 0x40, 0x01}),
         {0.5f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert(c.format, c.bytes), c.expected) << c.name;
    }
}

TEST(Downmix, AveragesCompleteFramesAndDropsATrailingPart) {
    std::vector<float> mono;
    // Frames (1, 0) and (0.5, -0.5) average to 0.5 and 0; the fifth sample has no partner.
    std::vector<float> stereo{1.0f, 0.0f, 0.5f, -0.5f, 0.25f};
    downmix(stereo, 2, mono);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.0f}));
    // One third is not exact in binary, so this result is compared with a tolerance of a few units
    // in the last place.
    downmix(std::vector<float>{0.3f, 0.3f, 0.3f}, 3, mono);
    ASSERT_EQ(mono.size(), 1u);
    EXPECT_FLOAT_EQ(mono[0], (0.3f + 0.3f + 0.3f) * (1.0f / 3.0f));
}

}  // namespace
}  // namespace tarvik::capture

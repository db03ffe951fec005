#include "platform/audio/pulse_record_stream.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace tarvik::platform {
namespace {

// What deliver_fragment hands on for one peeked fragment: the sizes of the pieces and their bytes, joined.
struct Delivered {
    std::vector<std::size_t> pieces;
    std::vector<std::byte> bytes;
};

Delivered deliver(const void* data, std::size_t bytes, const std::vector<std::byte>& silence) {
    Delivered delivered;
    deliver_fragment(data, bytes, silence, [&](std::span<const std::byte> piece) {
        delivered.pieces.push_back(piece.size());
        delivered.bytes.insert(delivered.bytes.end(), piece.begin(), piece.end());
    });
    return delivered;
}

TEST(DeliverFragment, AudioPassesAsItCame) {
    const std::vector<std::byte> audio{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    const Delivered delivered = deliver(audio.data(), audio.size(), std::vector<std::byte>(2));
    EXPECT_EQ(delivered.pieces, std::vector<std::size_t>{4});
    EXPECT_EQ(delivered.bytes, audio);
}

// A hole keeps the timeline: as many bytes of the stream's silence as it lacks, in pieces of the silence
// buffer's length.
TEST(DeliverFragment, AHoleBecomesSilenceOfItsLength) {
    struct Case {
        std::size_t hole_bytes;
        std::vector<std::size_t> pieces;
    };
    const std::vector<std::byte> silence(8, std::byte{0x80});  // unsigned 8-bit silence
    for (const Case& c : {Case{3, {3}}, Case{8, {8}}, Case{20, {8, 8, 4}}}) {
        const Delivered delivered = deliver(nullptr, c.hole_bytes, silence);
        EXPECT_EQ(delivered.pieces, c.pieces) << c.hole_bytes;
        EXPECT_EQ(delivered.bytes, std::vector<std::byte>(c.hole_bytes, std::byte{0x80})) << c.hole_bytes;
    }
}

}  // namespace
}  // namespace tarvik::platform

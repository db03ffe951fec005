/*
 * Computes the page checksum a byte at a time from a 256-entry table built at compile time, each
 * entry holding eight polynomial steps.
 */
#include "encode/ogg_crc.hpp"

#include <array>

namespace tarvik::encode {
namespace {

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < table.size(); ++index) {
        std::uint32_t value = index << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000U) != 0 ? (value << 1) ^ 0x04C11DB7U : value << 1;
        }
        table[index] = value;
    }
    return table;
}

constexpr auto crc_table = make_crc_table();

}  // namespace

std::uint32_t ogg_crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        // Shifting right by 24 leaves eight bits, so the index stays below 256.
        crc = (crc << 8) ^ crc_table[(crc >> 24) ^ byte];
    }
    return crc;
}

}  // namespace tarvik::encode

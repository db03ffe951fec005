// The checksum of an Ogg page: CRC-32 with polynomial 0x04C11DB7, initial value 0, no reflection and no final
// XOR, taken over the whole page with its checksum field zeroed.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik::encode {

std::uint32_t ogg_crc32(std::span<const std::uint8_t> bytes);

}  // namespace tarvik::encode

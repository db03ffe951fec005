#pragma once

#include <cstdint>
#include <string>

namespace tarvik::tap {

// A platform status as text: its four bytes, most significant first, when all are printable ASCII
// (0x20..0x7E); otherwise the status in signed decimal.
std::string four_cc(std::int32_t status);

}  // namespace tarvik::tap

#include "audio-tap/four_cc.hpp"

namespace tarvik::tap {

std::string four_cc(std::int32_t status) {
    const auto bits = static_cast<std::uint32_t>(status);
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const std::uint32_t byte = (bits >> shift) & 0xFF;
        if (byte < 0x20 || byte > 0x7E) {
            return std::to_string(status);
        }
        code.push_back(static_cast<char>(byte));
    }
    return code;
}

}  // namespace tarvik::tap

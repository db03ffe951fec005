#include "platform/base/json/utf16_length.hpp"

namespace tarvik::json {

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        // Lead bytes of one- to three-byte sequences count one; of four-byte sequences two; continuations
        // none.
        units += byte < 0x80 ? 1 : byte < 0xC0 ? 0 : byte < 0xF0 ? 1 : 2;
    }
    return units;
}

}  // namespace tarvik::json

#include "transport/client/session_address.hpp"

namespace tarvik::transport {
namespace {

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string session_address(std::string_view session_url, std::string_view session_id) {
    const std::size_t fragment_at = session_url.find('#');
    const std::string_view base = session_url.substr(0, fragment_at);
    const std::string_view fragment =
        fragment_at == std::string_view::npos ? "" : session_url.substr(fragment_at);

    std::string address(base);
    address += base.find('?') == std::string_view::npos ? '?' : '&';
    address += "session=";
    constexpr char hex_digits[] = "0123456789ABCDEF";
    for (char c : session_id) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            address += c;
        } else {
            address += '%';
            address += hex_digits[byte >> 4];
            address += hex_digits[byte & 0x0f];
        }
    }
    address += fragment;
    return address;
}

}  // namespace tarvik::transport

#pragma once

#include <string_view>

namespace tarvik::platform {

// The public web PKI roots (PEM, concatenated), embedded when the program is built.
std::string_view trust_anchors_pem();

}  // namespace tarvik::platform

#pragma once
// Brotli packing of web assets, shared by the build-time generator and the tests.

#include <expected>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::context {

std::string brotli_compress(std::string_view bytes);
// `size` is the original length the generator recorded.
Result<std::string> brotli_decompress(std::string_view compressed, size_t size);

}  // namespace tarvik::context

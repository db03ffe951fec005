#pragma once

#include <cstddef>
#include <string_view>

namespace tarvik::json {

// The number of UTF-16 code units that UTF-8 text takes, the unit in which a web page measures strings.
// Counted from the bytes without decoding: a character above U+FFFF counts two, every other character one.
std::size_t utf16_length(std::string_view utf8);

}  // namespace tarvik::json

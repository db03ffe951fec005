#pragma once
// Absolute URLs as the shell hands them to its hooks: parsed once, scheme and host in lower case.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::shell {

struct ParsedUrl {
    std::string scheme;               // lower case
    std::optional<std::string> host;  // lower case; absent for URLs without an authority ("about:blank")
    std::string text;                 // the URL written back in its normalised form
};

// Fails for text that is not an absolute URL. Pure; any thread.
Result<ParsedUrl> parse_url(std::string_view text);

}  // namespace tarvik::shell

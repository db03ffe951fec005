#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// A semantic version (MAJOR.MINOR.PATCH with an optional pre-release and build metadata), ordered by
// semantic-versioning precedence: build metadata is ignored, a pre-release sorts before its release, and
// pre-release identifiers compare numerically when both are numbers, else as ASCII text.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;

    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }
};

// "not a semantic version: <text>" for anything that breaks the grammar (leading zeros, empty parts, ...).
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace tarvik::platform

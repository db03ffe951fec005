#pragma once

// The result of an operation that can fail with a text for the user or the log. Components hand errors to
// each other this way; no exception crosses a component boundary.

#include <expected>
#include <string>

namespace tarvik {

template <class T>
using Result = std::expected<T, std::string>;

// Shorthand for an error result: `return fail("no device");`
inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

}  // namespace tarvik

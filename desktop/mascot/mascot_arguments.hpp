#pragma once
// Readers of the mascot and panel commands' arguments: the island's anchor and spot of `mascot_show` and the
// panel size of `panel_open` and `panel_fit`.

#include <cstdint>
#include <optional>

#include "desktop/mascot/placement.hpp"
#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::mascot {

// The island's anchor by the page's name for it: "notch" or "top".
Result<Anchor> read_anchor(json::Value&& value);

// Where the page keeps the island: its look and fractions. Read from {"look", "at", "down"} (other keys
// ignored) or [look, at, down] with trailing elements left out; null reads as no spot.
struct Spot {
    Look look = Look::notch;
    std::optional<double> at;
    std::optional<double> down;
};

Result<std::optional<Spot>> read_spot(json::Value&& value);

// The panel's size from "big": absent, null or false small; true big; "wide" wide.
struct PageSize {
    std::uint8_t code = kSmall;
    double max_height = 320;
};

Result<PageSize> read_page_size(const json::Value& value);

}  // namespace tarvik::mascot

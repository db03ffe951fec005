/*
 * Reads the page's JSON arguments into an anchor, a spot or a page size. Names are looked up in
 * tables, the spot is read through a field table, and the page size is matched against the few
 * values it may have. Unknown input comes back as an error, not as a default.
 */
#include "desktop/mascot/mascot_arguments.hpp"

#include <array>
#include <string>
#include <string_view>

#include "platform/base/json/record.hpp"

namespace tarvik::mascot {

namespace {

// Only their position ties these names to the enumerators, so a table and its enum must keep the
// same order.
constexpr std::array<std::string_view, 2> kLooks{"notch", "pill"};
constexpr std::array<std::string_view, 2> kAnchors{"notch", "top"};

Result<Look> read_look(json::Value&& value) {
    return json::read_enum<Look>(std::move(value), kLooks);
}

// The order here is also that of the array form: ["pill", 0.5] sets look and at and leaves down
// empty.
constexpr auto kSpotFields = std::to_array<json::Field<Spot>>({
    json::field<&Spot::look, read_look>("look", json::Presence::required),
    json::field<&Spot::at, json::read_double>("at", json::Presence::optional),
    json::field<&Spot::down, json::read_double>("down", json::Presence::optional),
});

}  // namespace

Result<Anchor> read_anchor(json::Value&& value) {
    return json::read_enum<Anchor>(std::move(value), kAnchors);
}

Result<std::optional<Spot>> read_spot(json::Value&& value) {
    // Null is taken out first, since the record reader would require a look.
    if (value.is_null()) {
        return std::nullopt;
    }
    auto spot = json::read_record(std::move(value), "struct Spot", kSpotFields);
    if (!spot) {
        return fail(std::move(spot.error()));
    }
    return *spot;
}

Result<PageSize> read_page_size(const json::Value& value) {
    if (value.is_null() || value == json::Value(false)) {
        return PageSize{kSmall, 320};
    }
    if (value == json::Value(true)) {
        return PageSize{kBig, 440};
    }
    if (value == json::Value("wide")) {
        return PageSize{kWide, 440};
    }
    return fail("data did not match any variant of untagged enum PageSize");
}

}  // namespace tarvik::mascot

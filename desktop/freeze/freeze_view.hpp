#pragma once
// The view that the freeze page shows. The native side never reads inside it: it writes it again as compact
// JSON with every object's members sorted by key, and hands that text to the page.

#include <string>

#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::freeze {

// The name of the page's global that holds the first view.
inline constexpr const char* kFreezeGlobal = "__TV_FREEZE__";

// Compact JSON (no white space) with the members of every object in ascending byte order of their keys; of
// a key written twice, the later member stands, as a page's JSON.parse would take it. Fails only for text
// that is not UTF-8.
Result<std::string> compact_view_json(const json::Value& view);

// The script that a new freeze window runs before the page's own: "window.__TV_FREEZE__ = <view>;".
Result<std::string> freeze_init_script(const json::Value& view);

}  // namespace tarvik::freeze

/*
 * Rebuilds a JSON value with its object members in key order and turns it into text, bare or as a
 * script. freeze_init_script gets its text from compact_view_json, which passes a copy ordered by
 * the recursive sorted to the writer. An error from the writer goes back to the caller in place of
 * a script.
 */
#include "desktop/freeze/freeze_view.hpp"

#include <algorithm>
#include <utility>

#include "platform/base/json/writer.hpp"

namespace tarvik::freeze {

namespace {

json::Value sorted(const json::Value& value) {
    if (const auto* members = value.get_if<json::Object>()) {
        json::Object out;
        out.reserve(members->size());
        // Walking backwards keeps the last of repeated keys; the stable sort then orders the survivors.
        for (auto member = members->rbegin(); member != members->rend(); ++member) {
            // Each member is compared with the kept ones. For
            // {"name":"first","stamp":1,"name":"second"} the walk keeps "second", then 1, and
            // drops "first".
            const bool seen =
                std::ranges::any_of(out, [&](const json::Member& kept) { return kept.key == member->key; });
            if (!seen) {
                out.push_back({member->key, sorted(member->value)});
            }
        }
        std::ranges::stable_sort(out, {}, &json::Member::key);
        return out;
    }
    if (const auto* elements = value.get_if<json::Array>()) {
        json::Array out;
        out.reserve(elements->size());
        for (const json::Value& element : *elements) {
            out.push_back(sorted(element));
        }
        return out;
    }
    return value;
}

}  // namespace

Result<std::string> compact_view_json(const json::Value& view) {
    json::Writer writer;
    writer.value(sorted(view));
    return std::move(writer).finish();
}

Result<std::string> freeze_init_script(const json::Value& view) {
    auto text = compact_view_json(view);
    if (!text) {
        return text;
    }
    return std::string("window.") + kFreezeGlobal + " = " + *text + ";";
}

}  // namespace tarvik::freeze

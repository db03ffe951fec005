/*
 * Implements the parts of Value that need all its alternatives: comparison, conversion to double
 * and the wording used in reader errors. Each works from the alternative the variant holds, so the
 * split between unsigned, negative and Float numbers shows in the results.
 */
#include "platform/base/json/value.hpp"

#include <charconv>
#include <type_traits>

#include "platform/base/json/writer.hpp"

namespace tarvik::json {

Value::Value(Array elements) : storage_(std::move(elements)) {}

Value::Value(Object members) : storage_(std::move(members)) {}

// Equal means the same alternative with equal content: Float 1.0 differs from integer 1, Float
// texts "1.0" and "1.00" differ, and objects compare in member order.
bool operator==(const Value& a, const Value& b) {
    return a.storage_ == b.storage_;
}

double Value::as_double() const {
    if (const auto* u = get_if<std::uint64_t>()) {
        // Whole numbers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(*u);
    }
    if (const auto* i = get_if<std::int64_t>()) {
        return static_cast<double>(*i);
    }
    if (const auto* f = get_if<Float>()) {
        return f->value;
    }
    // A value that is no number also gives 0, so ask is_number first where that matters.
    return 0;
}

std::string describe(const Value& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return held ? "boolean `true`" : "boolean `false`";
            } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
                return "integer `" + std::to_string(held) + "`";
            } else if constexpr (std::is_same_v<T, Float>) {
                return "floating point `" + held.text + "`";
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Quoting escapes the content, so a line break in the string cannot split the
                // message.
                return "string " + quote(held);
            } else if constexpr (std::is_same_v<T, Array>) {
                return "sequence";
            } else {
                // Object is the one alternative left; a type added to Storage would land here too
                // unless it gets its own branch.
                return "map";
            }
        },
        value.storage());
}

}  // namespace tarvik::json

#include "platform/base/json/record.hpp"

namespace tarvik::json {
namespace {

std::string elements(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " element" : " elements");
}

}  // namespace

std::string invalid_type(const Value& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& value, std::string_view expected) {
    return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

std::string list_of_names(std::span<const std::string_view> names) {
    auto ticked = [](std::string_view name) { return "`" + std::string(name) + "`"; };
    if (names.size() == 1) {
        return ticked(names[0]);
    }
    if (names.size() == 2) {
        return ticked(names[0]) + " or " + ticked(names[1]);
    }
    std::string text = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + ticked(names[i]);
    }
    return text;
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> names) {
    return "unknown variant `" + std::string(text) + "`, expected " + list_of_names(names);
}

Result<std::string> read_string(Value&& value) {
    if (auto* text = value.get_if<std::string>()) {
        return std::move(*text);
    }
    return fail(invalid_type(value, "a string"));
}

Result<bool> read_bool(Value&& value) {
    if (const auto* flag = value.get_if<bool>()) {
        return *flag;
    }
    return fail(invalid_type(value, "a boolean"));
}

Result<double> read_double(Value&& value) {
    if (value.is_number()) {
        return value.as_double();
    }
    return fail(invalid_type(value, "f64"));
}

Result<std::int64_t> read_int64(Value&& value) {
    if (const auto* negative = value.get_if<std::int64_t>()) {
        return *negative;
    }
    if (const auto* number = value.get_if<std::uint64_t>()) {
        if (*number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(*number);
        }
        return fail(invalid_value(value, "i64"));
    }
    return fail(invalid_type(value, "i64"));
}

Result<std::uint64_t> read_unsigned(Value&& value, std::uint64_t max, std::string_view expected) {
    if (const auto* number = value.get_if<std::uint64_t>()) {
        if (*number <= max) {
            return *number;
        }
        return fail(invalid_value(value, expected));
    }
    if (value.is<std::int64_t>()) {
        return fail(invalid_value(value, expected));
    }
    return fail(invalid_type(value, expected));
}

Result<std::size_t> read_unit_variant(Value&& value, std::span<const std::string_view> names) {
    auto match = [&](std::string_view text) -> Result<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text) {
                return i;
            }
        }
        return fail(unknown_variant(text, names));
    };
    if (const auto* text = value.get_if<std::string>()) {
        return match(*text);
    }
    if (const auto* members = value.get_if<Object>()) {
        if (members->size() != 1) {
            return fail("invalid value: map, expected map with a single key");
        }
        auto index = match(members->front().key);
        if (!index) {
            return index;
        }
        const Value& unit = members->front().value;
        const auto* inner = unit.get_if<Object>();
        if (!unit.is_null() && !(inner != nullptr && inner->empty())) {
            return fail(invalid_type(unit, "unit"));
        }
        return index;
    }
    return fail(invalid_type(value, "string or map"));
}

namespace detail {

std::string duplicate_field(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}

std::string missing_field(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}

std::string array_too_short(std::size_t position, std::string_view expected, std::size_t field_count) {
    return "invalid length " + std::to_string(position) + ", expected " + std::string(expected) + " with " +
           elements(field_count);
}

std::string array_too_long(std::size_t length, std::size_t field_count) {
    return "invalid length " + std::to_string(length) + ", expected " + elements(field_count) +
           " in sequence";
}

}  // namespace detail
}  // namespace tarvik::json

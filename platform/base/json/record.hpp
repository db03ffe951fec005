#pragma once

// Readers from parsed JSON values into typed records, with uniform rules and error texts, and the writer that
// gives a record back from the same field table (so a record's keys, order and presence are written once).
//
// A record is read from an object or from an array of its field values in declaration order:
// - object: members matched by key; unknown keys skipped whatever their value; a known key met twice
//   refuses with "duplicate field `{key}`"; afterwards the first required or nullable field (in declaration
//   order) that was not met refuses with "missing field `{key}`".
// - array: fields after the last element must all be optional.
// Field kinds: required (present, not null), nullable (present, may be null), optional (may be absent or
// null).
// Null in a nullable or optional field leaves the record's member as it was default-constructed.
// Wrong types refuse with "invalid type: {what}, expected {expected}", numbers out of range with
// "invalid value: {what}, expected {expected}" ({what} as json::describe gives it).
// Every reader consumes its value (texts are moved out, not copied) and stops at the first fault.
// Writing: members in table order; an absent optional member left out, an absent nullable one written as
// null.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/json/value.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::json {

// required: present and not null; nullable: present, null allowed; optional: may be left out or null;
// omittable: may be left out, but a null is read like any other value (and so refused by a typed reader).
enum class Presence { required, nullable, optional, omittable };

constexpr bool skips_null(Presence presence) {
    return presence == Presence::nullable || presence == Presence::optional;
}

constexpr bool may_be_left_out(Presence presence) {
    return presence == Presence::optional || presence == Presence::omittable;
}

template <class Record>
struct Field {
    using record_type = Record;
    std::string_view key;
    Presence presence;
    // Reads the member's value into the record; never called with null for a nullable or optional field.
    Result<void> (*read)(Value&& value, Record& record);
    // Writes the member with its key; null when the member's type has no writer (see ValueWriter).
    void (*write)(Writer& out, std::string_view key, Presence presence, const Record& record);
};

// How a member's value is written. Texts, flags, whole numbers, lists and maps of text keys have writers
// here; a type of another namespace is written by a `write_json(Writer&, const T&)` found beside it.
template <class T>
struct ValueWriter;

template <class T>
concept Writable = requires(Writer& out, const T& value) { ValueWriter<T>::write(out, value); };

template <>
struct ValueWriter<std::string> {
    static void write(Writer& out, const std::string& value) { out.value(value); }
};
template <>
struct ValueWriter<bool> {
    static void write(Writer& out, bool value) { out.value(value); }
};
template <std::integral T>
struct ValueWriter<T> {
    static void write(Writer& out, T value) { out.value(value); }
};
template <Writable T>
struct ValueWriter<std::vector<T>> {
    static void write(Writer& out, const std::vector<T>& items) {
        out.begin_array();
        for (const T& item : items) {
            ValueWriter<T>::write(out, item);
        }
        out.end_array();
    }
};
template <Writable T>
struct ValueWriter<std::map<std::string, T>> {
    static void write(Writer& out, const std::map<std::string, T>& entries) {
        out.begin_object();
        for (const auto& [key, entry] : entries) {
            out.key(key);
            ValueWriter<T>::write(out, entry);
        }
        out.end_object();
    }
};
template <class T>
    requires requires(Writer& out, const T& value) { write_json(out, value); }
struct ValueWriter<T> {
    static void write(Writer& out, const T& value) { write_json(out, value); }
};

namespace detail {
template <class Class, class Member>
Class class_of(Member Class::*);

template <class T>
void write_member(Writer& out, std::string_view key, Presence, const T& value) {
    out.key(key);
    ValueWriter<T>::write(out, value);
}
template <class T>
void write_member(Writer& out, std::string_view key, Presence presence, const std::optional<T>& value) {
    if (value) {
        write_member(out, key, presence, *value);
    } else if (presence == Presence::nullable) {
        out.key(key).null();
    }
}

template <class T>
struct Optional {
    using type = T;
};
template <class T>
struct Optional<std::optional<T>> {
    using type = T;
};
}  // namespace detail

// A field that stores what `Read(value)` gives into `MemberPointer`, e.g.
// `json::field<&Token::start_ms, read_ms>("start_ms", Presence::required)`. The member may be an optional of
// the reader's type.
template <auto MemberPointer, auto Read>
constexpr auto field(std::string_view key, Presence presence) {
    using Record = decltype(detail::class_of(MemberPointer));
    using Stored = std::remove_cvref_t<decltype(std::declval<const Record&>().*MemberPointer)>;
    Field<Record> made{key, presence,
                       [](Value&& value, Record& record) -> Result<void> {
                           auto read = Read(std::move(value));
                           if (!read) {
                               return fail(std::move(read.error()));
                           }
                           record.*MemberPointer = std::move(*read);
                           return {};
                       },
                       nullptr};
    if constexpr (Writable<typename detail::Optional<Stored>::type>) {
        made.write = [](Writer& out, std::string_view name, Presence kind, const Record& record) {
            detail::write_member(out, name, kind, record.*MemberPointer);
        };
    }
    return made;
}

std::string invalid_type(const Value& value, std::string_view expected);
std::string invalid_value(const Value& value, std::string_view expected);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string list_of_names(std::span<const std::string_view> names);
// "unknown variant `{text}`, expected {list_of_names}".
std::string unknown_variant(std::string_view text, std::span<const std::string_view> names);

Result<std::string> read_string(Value&& value);
Result<bool> read_bool(Value&& value);
// Any number, as a double.
Result<double> read_double(Value&& value);
// A whole number written without fraction or exponent, in the 64-bit signed range.
Result<std::int64_t> read_int64(Value&& value);
// A whole number written without fraction or exponent, from 0 to max; expected names the type ("u32").
Result<std::uint64_t> read_unsigned(Value&& value, std::uint64_t max, std::string_view expected);

template <std::unsigned_integral T>
Result<T> read_unsigned(Value&& value) {
    constexpr std::string_view name = sizeof(T) == 1   ? "u8"
                                      : sizeof(T) == 2 ? "u16"
                                      : sizeof(T) == 4 ? "u32"
                                                       : "u64";
    auto number = read_unsigned(std::move(value), std::numeric_limits<T>::max(), name);
    if (!number) {
        return fail(std::move(number.error()));
    }
    return static_cast<T>(*number);
}

// One of a fixed set of names, given as a string, or as an object with one member whose key is the name and
// whose value is null or {}. Gives the name's index in names.
Result<std::size_t> read_unit_variant(Value&& value, std::span<const std::string_view> names);

template <class Enum, std::size_t N>
Result<Enum> read_enum(Value&& value, const std::array<std::string_view, N>& names) {
    auto index = read_unit_variant(std::move(value), names);
    if (!index) {
        return fail(std::move(index.error()));
    }
    return static_cast<Enum>(*index);
}

// An array whose elements are each read by Read, in order.
template <auto Read>
auto read_list(Value&& value) -> Result<std::vector<typename decltype(Read(std::move(value)))::value_type>> {
    using Element = typename decltype(Read(std::move(value)))::value_type;
    auto* elements = value.get_if<Array>();
    if (elements == nullptr) {
        return fail(invalid_type(value, "a sequence"));
    }
    std::vector<Element> list;
    list.reserve(elements->size());
    for (Value& element : *elements) {
        auto read = Read(std::move(element));
        if (!read) {
            return fail(std::move(read.error()));
        }
        list.push_back(std::move(*read));
    }
    return list;
}

namespace detail {
std::string duplicate_field(std::string_view key);
std::string missing_field(std::string_view key);
std::string array_too_short(std::size_t position, std::string_view expected, std::size_t field_count);
std::string array_too_long(std::size_t length, std::size_t field_count);
}  // namespace detail

// Reads a record from an object or an array of its field values. expected names the record in type errors and
// in the too-short text ("struct Token" gives "expected struct Token" and "expected struct Token with 3
// elements").
template <class Record, std::size_t N>
Result<Record> read_record(Value&& value, std::string_view expected,
                           const std::array<Field<Record>, N>& fields) {
    static_assert(N <= 64, "fields are tracked in one 64-bit mask");
    Record record{};
    if (auto* members = value.get_if<Object>()) {
        std::uint64_t seen = 0;
        for (Member& member : *members) {
            std::size_t i = 0;
            while (i < N && fields[i].key != member.key) {
                ++i;
            }
            if (i == N) {
                continue;
            }
            if (seen & (std::uint64_t{1} << i)) {
                return fail(detail::duplicate_field(member.key));
            }
            seen |= std::uint64_t{1} << i;
            if (member.value.is_null() && skips_null(fields[i].presence)) {
                continue;
            }
            if (auto read = fields[i].read(std::move(member.value), record); !read) {
                return fail(std::move(read.error()));
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (!(seen & (std::uint64_t{1} << i)) && !may_be_left_out(fields[i].presence)) {
                return fail(detail::missing_field(fields[i].key));
            }
        }
        return record;
    }
    if (auto* elements = value.get_if<Array>()) {
        std::size_t given = std::min(elements->size(), N);
        for (std::size_t i = 0; i < given; ++i) {
            Value& element = (*elements)[i];
            if (element.is_null() && skips_null(fields[i].presence)) {
                continue;
            }
            if (auto read = fields[i].read(std::move(element), record); !read) {
                return fail(std::move(read.error()));
            }
        }
        for (std::size_t i = given; i < N; ++i) {
            if (!may_be_left_out(fields[i].presence)) {
                return fail(detail::array_too_short(i, expected, N));
            }
        }
        if (elements->size() > N) {
            return fail(detail::array_too_long(elements->size(), N));
        }
        return record;
    }
    return fail(invalid_type(value, expected));
}

// Writes the record's members into the open object, in table order. Every field must have a writer.
template <class Record, std::size_t N>
void write_fields(Writer& out, const Record& record, const std::array<Field<Record>, N>& fields) {
    for (const Field<Record>& field : fields) {
        field.write(out, field.key, field.presence, record);
    }
}

// The record as one object.
template <class Record, std::size_t N>
void write_record(Writer& out, const Record& record, const std::array<Field<Record>, N>& fields) {
    out.begin_object();
    write_fields(out, record, fields);
    out.end_object();
}

}  // namespace tarvik::json

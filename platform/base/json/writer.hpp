#pragma once

// Compact JSON writing: no white space between tokens, members in the order they are written, absent optional
// members left out (never written as null). Strings and numbers come out exactly as JavaScript's
// JSON.stringify writes them, so the peers that check our texts byte for byte see what a web page would send.
//
// A Writer is a plain value: one thread at a time.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::json {

class Writer {
  public:
    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    // The key of the next member of the open object.
    Writer& key(std::string_view name);
    Writer& null();

    Writer& value(bool flag);
    Writer& value(std::string_view text);
    Writer& value(const std::string& text) { return value(std::string_view(text)); }
    Writer& value(const char* text) { return value(std::string_view(text)); }
    Writer& value(std::unsigned_integral auto number) { return unsigned_number(number); }
    Writer& value(std::signed_integral auto number) { return signed_number(number); }
    // Like JavaScript: shortest round-trip digits, 1e21 and above in exponent form; NaN and infinities as
    // null.
    Writer& value(std::floating_point auto number) { return float_number(static_cast<double>(number)); }
    // A parsed value; a Float is written with its text as read.
    Writer& value(const Value& parsed);

    template <class T>
    Writer& member(std::string_view name, const T& member_value) {
        key(name);
        return value(member_value);
    }
    // Writes the member only when it holds a value.
    template <class T>
    Writer& optional_member(std::string_view name, const std::optional<T>& member_value) {
        if (member_value) {
            member(name, *member_value);
        }
        return *this;
    }

    // The text written so far, or an error when a string was not valid UTF-8 (such a text would not be JSON).
    Result<std::string> finish() &&;

  private:
    Writer& unsigned_number(std::uint64_t number);
    Writer& signed_number(std::int64_t number);
    Writer& float_number(double number);
    void separate();
    Writer& open(char bracket);
    Writer& close(char bracket);
    // A value written as it stands.
    Writer& token(std::string_view text);

    std::string out_;
    bool needs_comma_ = false;  // a value was written at this level since the last '{', '[' or ':'
    bool invalid_utf8_ = false;
};

// Appends text as a JSON string literal, quotes included. Returns false when text is not valid UTF-8; the
// bytes are then appended unchanged.
bool append_quoted(std::string& out, std::string_view text);

// text as a JSON string literal, quotes included.
std::string quote(std::string_view text);

}  // namespace tarvik::json

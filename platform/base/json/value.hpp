#pragma once

// A parsed JSON value that keeps what strict record readers need to see: members in text order with repeated
// keys kept, whole numbers apart from other numbers, and the text of every non-whole number as it was
// written.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::json {

class Value;
struct Member;

using Array = std::vector<Value>;
// Members in the order of the text; a key that occurs twice is kept twice.
using Object = std::vector<Member>;

// A number written with a fraction or an exponent, or a whole number outside both 64-bit ranges.
struct Float {
    double value = 0;
    std::string text;  // exactly as written, e.g. "1e3" or "-0.0"
    friend bool operator==(const Float&, const Float&) = default;
};

// A whole number written without fraction or exponent is held as std::uint64_t when it is not negative and as
// std::int64_t when it is; every other number is a Float.
class Value {
  public:
    using Storage =
        std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, Float, std::string, Array, Object>;

    // Defined below Member: building the storage needs every alternative complete (clang insists).
    Value();
    Value(std::nullptr_t);
    Value(bool flag);
    Value(std::uint64_t number);
    Value(std::int64_t number);
    Value(Float number);
    Value(std::string text);
    Value(const char* text);
    // Out of line: Member is not complete here.
    Value(Array elements);
    Value(Object members);

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(storage_); }
    bool is_number() const {
        return std::holds_alternative<std::uint64_t>(storage_) ||
               std::holds_alternative<std::int64_t>(storage_) || std::holds_alternative<Float>(storage_);
    }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(storage_);
    }
    // The held alternative, or nullptr when the value holds another one.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&storage_);
    }
    template <class T>
    T* get_if() {
        return std::get_if<T>(&storage_);
    }

    // Any number as a double (whole numbers converted, Float as read).
    double as_double() const;

    const Storage& storage() const { return storage_; }

    friend bool operator==(const Value& a, const Value& b);

  private:
    Storage storage_;
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool flag) : storage_(flag) {}
inline Value::Value(std::uint64_t number) : storage_(number) {}
inline Value::Value(std::int64_t number) : storage_(number) {}
inline Value::Value(Float number) : storage_(std::move(number)) {}
inline Value::Value(std::string text) : storage_(std::move(text)) {}
inline Value::Value(const char* text) : storage_(std::string(text)) {}

// What a value is, in the words of reader errors: integer `-5`, floating point `1.5`, boolean `true`, null,
// string "abc", sequence, map. A Float shows its text as written.
std::string describe(const Value& value);

}  // namespace tarvik::json

#pragma once
// A command's named arguments, read one by one from the invoke's JSON object. Failures carry the shell's
// argument texts, which name the key and the command:
//   "invalid argument `windowMin` of command `catch_up`: missing key `windowMin` for command `catch_up`"
//   "invalid argument `windowMin` of command `catch_up`: invalid value: integer `300`, expected u8"

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::commands {

class Arguments {
  public:
    // Fails when the text is not a JSON object.
    static Result<Arguments> parse(std::string_view command, std::string_view args_json);

    // An argument that must be present; whether null passes is the reader's call.
    template <class Read>
    auto required(std::string_view key, Read read) -> decltype(read(json::Value{})) {
        json::Value* value = find(key);
        if (value == nullptr) {
            return fail(missing(key));
        }
        auto got = read(std::move(*value));
        if (!got) {
            return fail(invalid(key, got.error()));
        }
        return got;
    }

    // An argument that may be absent or null (both read as nothing).
    template <class Read>
    auto optional(std::string_view key, Read read)
        -> Result<std::optional<typename decltype(read(json::Value{}))::value_type>> {
        json::Value* value = find(key);
        if (value == nullptr || value->is_null()) {
            return std::nullopt;
        }
        auto got = read(std::move(*value));
        if (!got) {
            return fail(invalid(key, got.error()));
        }
        return std::move(*got);
    }

  private:
    Arguments(std::string command, json::Object members)
        : command_(std::move(command)), members_(std::move(members)) {}
    json::Value* find(std::string_view key);
    std::string missing(std::string_view key) const;
    std::string invalid(std::string_view key, std::string_view message) const;

    std::string command_;
    json::Object members_;
};

// Any JSON value, taken as it is.
Result<json::Value> read_any(json::Value&& value);

}  // namespace tarvik::commands

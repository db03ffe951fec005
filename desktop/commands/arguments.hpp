#pragma once
// A command's named arguments, read one by one from the invoke's JSON object. Failures carry the shell's
// argument texts, which name the key and the command:
//   "invalid argument `windowMin` of command `catch_up`: missing key `windowMin` for command `catch_up`"
//   "invalid argument `windowMin` of command `catch_up`: invalid value: integer `300`, expected u8"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/json/record.hpp"
#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::commands {

class Arguments {
  public:
    // Fails when the text is not a JSON object.
    static Result<Arguments> parse(std::string_view command, std::string_view args_json);

    // The arguments struct that `fields` read, in the table's order: the first argument that is missing or
    // does not read fails the whole. A field that may be left out (or be null) leaves its member as the
    // struct initialises it.
    template <class Args, std::size_t N>
    Result<Args> read(const std::array<json::Field<Args>, N>& fields) {
        Args args{};
        for (const json::Field<Args>& field : fields) {
            json::Value* value = find(field.key);
            if (value == nullptr) {
                if (!json::may_be_left_out(field.presence)) {
                    return fail(missing(field.key));
                }
                continue;
            }
            if (value->is_null() && json::skips_null(field.presence)) {
                continue;
            }
            if (auto read = field.read(std::move(*value), args); !read) {
                return fail(invalid(field.key, read.error()));
            }
        }
        return args;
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

#include "desktop/commands/arguments.hpp"

#include "platform/base/json/reader.hpp"

namespace tarvik::commands {
namespace {

// The reader's fault in the caller's terms; pages write their arguments with JSON.stringify, so only a deep
// nesting or a lone UTF-16 surrogate (which it writes as an escape) can make them unreadable.
std::string describe_unreadable(const std::string& fault) {
    if (fault.starts_with("recursion limit exceeded")) {
        return "the arguments are nested more than " + std::to_string(json::ReadOptions{}.max_levels) +
               " levels deep";
    }
    if (fault.starts_with("invalid unicode code point")) {
        return "a text in the arguments holds a lone UTF-16 surrogate";
    }
    return "not JSON: " + fault;
}

}  // namespace

Result<Arguments> Arguments::parse(std::string_view command, std::string_view args_json) {
    auto parsed = json::read(args_json);
    if (!parsed) {
        return fail("invalid arguments of command `" + std::string(command) +
                    "`: " + describe_unreadable(parsed.error()));
    }
    if (!parsed->is<json::Object>()) {
        return fail("invalid arguments of command `" + std::string(command) +
                    "`: not a JSON object of arguments");
    }
    return Arguments(std::string(command), std::move(*parsed->get_if<json::Object>()));
}

json::Value* Arguments::find(std::string_view key) {
    for (json::Member& member : members_) {
        if (member.key == key) {
            return &member.value;
        }
    }
    return nullptr;
}

std::string Arguments::missing(std::string_view key) const {
    return invalid(key, "missing key `" + std::string(key) + "` for command `" + command_ + "`");
}

std::string Arguments::invalid(std::string_view key, std::string_view message) const {
    return "invalid argument `" + std::string(key) + "` of command `" + command_ +
           "`: " + std::string(message);
}

Result<json::Value> read_any(json::Value&& value) {
    return std::move(value);
}

}  // namespace tarvik::commands

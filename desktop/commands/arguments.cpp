#include "desktop/commands/arguments.hpp"

#include "platform/base/json/reader.hpp"

namespace tarvik::commands {

Result<Arguments> Arguments::parse(std::string_view command, std::string_view args_json) {
    auto parsed = json::read(args_json);
    if (!parsed || !parsed->is<json::Object>()) {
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

/*
 * Handles one command, open_url: it parses the JSON arguments, passes the address to the opener
 * and gives the resolver one answer, null or an error text.
 */
#include "platform/opener/opener_plugin.hpp"

#include "platform/json/reader.hpp"

namespace tarvik::platform {

bool OpenerPlugin::handle_command(std::string_view command, shell::Invoke& invoke) {
    if (command != "open_url") {
        return false;
    }
    auto args = json::read(invoke.args_json);
    const std::string* url = nullptr;
    if (args && args->is<json::Object>()) {
        for (const json::Member& member : *args->get_if<json::Object>()) {
            if (member.key == "url") {
                // Points into args, which must outlive it. A repeated key replaces the earlier
                // one, so a last value that is no string leaves null.
                url = member.value.get_if<std::string>();
            }
        }
    }
    if (url == nullptr) {
        invoke.resolver.reject("plugin:opener|open_url needs the address in `url`");
        return true;
    }
    if (auto opened = opener_->open_url(*url); opened) {
        invoke.resolver.resolve("null");
    } else {
        invoke.resolver.reject(std::move(opened.error()));
    }
    return true;
}

}  // namespace tarvik::platform

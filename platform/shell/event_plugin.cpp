#include "event_plugin.hpp"

#include "platform/json/reader.hpp"
#include "platform/json/record.hpp"
#include "platform/json/writer.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::shell {
namespace {

struct EventArgs {
    std::string target;
    std::string event;
    json::Value payload;
};

Result<EventArgs> read_event_args(std::string_view args_json, bool with_target) {
    auto parsed = json::read(args_json);
    if (!parsed || !parsed->is<json::Object>()) {
        return fail("the arguments of an event are an object");
    }
    EventArgs args;
    bool has_event = false;
    bool has_target = false;
    for (json::Member& member : *parsed->get_if<json::Object>()) {
        if (member.key == "payload") {
            args.payload = std::move(member.value);
        } else if (member.key == "event" || (with_target && member.key == "target")) {
            auto text = json::read_string(std::move(member.value));
            if (!text) {
                return fail("invalid argument `" + member.key + "`: " + text.error());
            }
            (member.key == "event" ? args.event : args.target) = std::move(*text);
            (member.key == "event" ? has_event : has_target) = true;
        }
    }
    if (!has_event || args.event.empty()) {
        return fail("an event needs a name in `event`");
    }
    if (with_target && !has_target) {
        return fail("an event to one window needs its label in `target`");
    }
    return args;
}

}  // namespace

std::expected<void, std::string> EventPlugin::setup(App& app) {
    app_ = &app;
    return {};
}

bool EventPlugin::handle_command(std::string_view command, Invoke& invoke) {
    if (command != "emit" && command != "emit_to") {
        return false;
    }
    const bool to_one = command == "emit_to";
    auto args = read_event_args(invoke.args_json, to_one);
    if (!args) {
        invoke.resolver.reject(std::move(args.error()));
        return true;
    }
    json::Writer writer;
    writer.value(args->payload);
    auto payload = std::move(writer).finish();
    if (!payload) {
        invoke.resolver.reject(std::move(payload.error()));
        return true;
    }
    auto sent =
        to_one ? app_->emit_to(args->target, args->event, *payload) : app_->emit_all(args->event, *payload);
    if (sent) {
        invoke.resolver.resolve("null");
    } else {
        invoke.resolver.reject(std::move(sent.error()));
    }
    return true;
}

}  // namespace tarvik::shell

#include "platform/shell/shell_commands.hpp"

#include "platform/base/json/reader.hpp"
#include "platform/base/json/record.hpp"
#include "platform/base/json/writer.hpp"

namespace tarvik::shell {
namespace {

Result<json::Object> read_object(std::string_view args_json) {
    auto parsed = json::read(args_json);
    if (!parsed || !parsed->is<json::Object>()) {
        return fail("the arguments of a shell command are an object");
    }
    return std::move(*parsed->get_if<json::Object>());
}

json::Value* member(json::Object& object, std::string_view key) {
    for (json::Member& candidate : object) {
        if (candidate.key == key) {
            return &candidate.value;
        }
    }
    return nullptr;
}

Result<std::string> event_name(json::Object& args) {
    json::Value* event = member(args, "event");
    if (event == nullptr) {
        return fail("missing key `event`");
    }
    auto name = json::read_string(std::move(*event));
    if (!name) {
        return fail("invalid argument `event`: " + name.error());
    }
    if (name->empty()) {
        return fail("invalid argument `event`: an event needs a name");
    }
    return name;
}

}  // namespace

Result<ListenArgs> read_listen_args(std::string_view args_json) {
    auto args = read_object(args_json);
    if (!args) {
        return fail(std::move(args.error()));
    }
    auto event = event_name(*args);
    if (!event) {
        return fail(std::move(event.error()));
    }
    json::Value* id = member(*args, "id");
    if (id == nullptr) {
        return fail("missing key `id`");
    }
    auto number = json::read_unsigned<std::uint64_t>(std::move(*id));
    if (!number) {
        return fail("invalid argument `id`: " + number.error());
    }
    return ListenArgs{std::move(*event), *number};
}

Result<EmitArgs> read_emit_args(std::string_view args_json, bool with_target) {
    auto args = read_object(args_json);
    if (!args) {
        return fail(std::move(args.error()));
    }
    EmitArgs emit;
    if (with_target) {
        json::Value* target = member(*args, "target");
        if (target == nullptr) {
            return fail("missing key `target`");
        }
        auto label = json::read_string(std::move(*target));
        if (!label) {
            return fail("invalid argument `target`: " + label.error());
        }
        emit.target = std::move(*label);
    }
    auto event = event_name(*args);
    if (!event) {
        return fail(std::move(event.error()));
    }
    emit.event = std::move(*event);
    json::Writer writer;
    if (json::Value* payload = member(*args, "payload")) {
        writer.value(*payload);
    } else {
        writer.null();
    }
    auto payload_json = std::move(writer).finish();
    if (!payload_json) {
        return fail(std::move(payload_json.error()));
    }
    emit.payload_json = std::move(*payload_json);
    return emit;
}

void EventListeners::listen(const std::string& window_label, const ListenArgs& listener) {
    by_window_[window_label].emplace(listener.event, listener.id);
}

void EventListeners::unlisten(const std::string& window_label, const ListenArgs& listener) {
    if (auto found = by_window_.find(window_label); found != by_window_.end()) {
        found->second.erase({listener.event, listener.id});
    }
}

void EventListeners::forget(const std::string& window_label) {
    by_window_.erase(window_label);
}

bool EventListeners::listens(const std::string& window_label, const std::string& event) const {
    auto found = by_window_.find(window_label);
    if (found == by_window_.end()) {
        return false;
    }
    auto first = found->second.lower_bound({event, 0});
    return first != found->second.end() && first->first == event;
}

}  // namespace tarvik::shell

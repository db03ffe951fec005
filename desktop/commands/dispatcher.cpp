#include "desktop/commands/dispatcher.hpp"

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "desktop/commands/arguments.hpp"
#include "desktop/commands/main_window.hpp"
#include "platform/base/json/record.hpp"
#include "platform/base/json/writer.hpp"

namespace tarvik::commands {
namespace {

// `in_order`: off the main thread like a task, but one at a time in the order the commands arrived.
// `keychain`: the same on a queue of its own, so a keyring prompt left open holds up nothing else.
enum class Runs { main, task, in_order, keychain };

using Run = Result<std::string> (*)(shell::App& app, const CommandBodies& bodies, Arguments& args);

struct Command {
    std::string_view name;
    Runs runs;
    Run run;
};

constexpr std::array<std::string_view, 3> kLayouts{"full", "side", "mini"};
// The page names mascot::Anchor's values in their order.
constexpr std::array<std::string_view, 2> kAnchors{"notch", "top"};

Result<std::string> not_available(std::string_view name) {
    return fail("`" + std::string(name) + "` is not available in this build");
}

Result<std::string> as_null(Result<void> done) {
    if (!done) {
        return fail(std::move(done.error()));
    }
    return std::string("null");
}

Result<std::string> as_bool(Result<bool> done) {
    if (!done) {
        return fail(std::move(done.error()));
    }
    return std::string(*done ? "true" : "false");
}

// The island's spot: absent reads as null, which reads as no spot.
Result<std::optional<mascot::Spot>> island_spot(Arguments& args) {
    auto spot = args.optional("spot", mascot::read_spot);
    if (!spot) {
        return fail(std::move(spot.error()));
    }
    return spot->value_or(std::nullopt);
}

// The panel's "big": absent reads as null, which reads as small.
Result<mascot::PageSize> page_size(Arguments& args) {
    auto big = args.optional("big", mascot::read_page_size);
    if (!big) {
        return fail(std::move(big.error()));
    }
    if (!*big) {
        return mascot::read_page_size(json::Value{});
    }
    return **big;
}

template <class Enum, std::size_t N>
auto enum_reader(const std::array<std::string_view, N>& names) {
    return [&names](json::Value&& value) { return json::read_enum<Enum>(std::move(value), names); };
}

// An enumeration the page sends on to the session, under the session protocol's names.
template <class Enum>
auto protocol_enum() {
    return enum_reader<Enum>(protocol::EnumNames<Enum>::names);
}

// NOLINTBEGIN(bugprone-macro-parentheses): the macros declare and name things, which parentheses cannot wrap.
// Reading stops at the first failing argument, and a missing body answers only after its arguments read, so
// an argument error looks the same in every build.
#define TRY_ARG(name, expression)             \
    auto name = (expression);                 \
    if (!name) {                              \
        return fail(std::move(name.error())); \
    }

// Without arguments: the body's unit result as null.
#define UNIT_COMMAND(command, runs)                                                                  \
    Command {                                                                                        \
        #command, runs, [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> { \
            if (!b.command) {                                                                        \
                return not_available(#command);                                                      \
            }                                                                                        \
            return as_null(b.command());                                                             \
        }                                                                                            \
    }

constexpr auto kTable =
    std::to_array<Command>({
        {"capture_start", Runs::task,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(options, args.required("options", recorder::read_capture_options));
             if (!b.capture_start) {
                 return not_available("capture_start");
             }
             return as_null(b.capture_start(std::move(*options)));
         }},
        UNIT_COMMAND(capture_stop, Runs::main),
        {"capture_state", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.capture_state_json) {
                 return not_available("capture_state");
             }
             return b.capture_state_json();
         }},
        UNIT_COMMAND(assist, Runs::main),
        UNIT_COMMAND(suggest, Runs::main),
        {"catch_up", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(window_min, args.required("windowMin", json::read_unsigned<std::uint8_t>));
             if (!b.catch_up) {
                 return not_available("catch_up");
             }
             return as_null(b.catch_up(*window_min));
         }},
        UNIT_COMMAND(keep_going, Runs::main),
        {"set_mode", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(mode, args.required("mode", protocol_enum<protocol::SessionMode>()));
             if (!b.set_mode) {
                 return not_available("set_mode");
             }
             return as_null(b.set_mode(*mode));
         }},
        {"card_feedback", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(at_ms, args.required("atMs", json::read_unsigned<std::uint64_t>));
             TRY_ARG(useful, args.required("useful", json::read_bool));
             if (!b.card_feedback) {
                 return not_available("card_feedback");
             }
             return as_null(b.card_feedback(*at_ms, *useful));
         }},
        {"card_dismissed", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(at_ms, args.required("atMs", json::read_unsigned<std::uint64_t>));
             TRY_ARG(trigger, args.required("trigger", protocol_enum<protocol::CardTrigger>()));
             if (!b.card_dismissed) {
                 return not_available("card_dismissed");
             }
             return as_null(b.card_dismissed(*at_ms, *trigger));
         }},
        {"pin_professor", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(segment_id, args.required("segmentId", json::read_string));
             if (!b.pin_professor) {
                 return not_available("pin_professor");
             }
             return as_null(b.pin_professor(std::move(*segment_id)));
         }},
        {"keys_set", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(keys, args.required("keys", recorder::read_lecture_keys));
             if (!b.keys_set) {
                 return not_available("keys_set");
             }
             return as_null(b.keys_set(std::move(*keys)));
         }},
        {"keys_try", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(chord, args.required("chord", json::read_string));
             if (!b.keys_try) {
                 return not_available("keys_try");
             }
             return as_bool(b.keys_try(std::move(*chord)));
         }},
        {"secure_get", Runs::keychain,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(key, args.required("key", json::read_string));
             if (!b.secure_get) {
                 return not_available("secure_get");
             }
             auto value = b.secure_get(std::move(*key));
             if (!value) {
                 return fail(std::move(value.error()));
             }
             return *value ? json::quote(**value) : std::string("null");
         }},
        {"secure_set", Runs::keychain,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(key, args.required("key", json::read_string));
             TRY_ARG(value, args.required("value", json::read_string));
             if (!b.secure_set) {
                 return not_available("secure_set");
             }
             return as_null(b.secure_set(std::move(*key), std::move(*value)));
         }},
        {"secure_delete", Runs::keychain,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(key, args.required("key", json::read_string));
             if (!b.secure_delete) {
                 return not_available("secure_delete");
             }
             return as_null(b.secure_delete(std::move(*key)));
         }},
        {"login_item_get", Runs::in_order,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.login_item_get) {
                 return not_available("login_item_get");
             }
             return as_bool(b.login_item_get());
         }},
        {"login_item_set", Runs::in_order,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(on, args.required("on", json::read_bool));
             if (!b.login_item_set) {
                 return not_available("login_item_set");
             }
             return as_null(b.login_item_set(*on));
         }},
        {"main_show", Runs::main,
         [](shell::App& app, const CommandBodies&, Arguments&) -> Result<std::string> {
             return as_null(show_main_window(app));
         }},
        {"main_hide", Runs::main,
         [](shell::App& app, const CommandBodies&, Arguments&) -> Result<std::string> {
             return as_null(hide_main_window(app));
         }},
        {"main_layout", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(layout, args.required("layout", enum_reader<MainLayout>(kLayouts)));
             if (!b.main_layout) {
                 return not_available("main_layout");
             }
             return as_null(b.main_layout(*layout));
         }},
        {"main_full_bleed", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(on, args.required("on", json::read_bool));
             if (!b.main_full_bleed) {
                 return not_available("main_full_bleed");
             }
             return as_null(b.main_full_bleed(*on));
         }},
        {"microphones", Runs::task,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.microphones_json) {
                 return not_available("microphones");
             }
             return b.microphones_json();
         }},
        {"request_microphone", Runs::task,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.request_microphone) {
                 return not_available("request_microphone");
             }
             return json::quote(b.request_microphone());
         }},
        {"request_system_audio", Runs::task,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.request_system_audio) {
                 return not_available("request_system_audio");
             }
             return json::quote(b.request_system_audio());
         }},
        UNIT_COMMAND(smoke_record_seconds, Runs::main),
        {"mascot_show", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(anchor, args.required("anchor", enum_reader<mascot::Anchor>(kAnchors)));
             TRY_ARG(spot, island_spot(args));
             if (!b.mascot_show) {
                 return not_available("mascot_show");
             }
             return as_null(b.mascot_show(*anchor, *spot));
         }},
        UNIT_COMMAND(mascot_hide, Runs::main),
        {"mascot_slide", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(dx, args.required("dx", json::read_double));
             TRY_ARG(dy, args.required("dy", json::read_double));
             if (!b.mascot_slide_json) {
                 return not_available("mascot_slide");
             }
             return b.mascot_slide_json(*dx, *dy);
         }},
        {"mascot_slide_end", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.mascot_slide_end_json) {
                 return not_available("mascot_slide_end");
             }
             return b.mascot_slide_end_json();
         }},
        {"mascot_placement", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.mascot_placement_json) {
                 return not_available("mascot_placement");
             }
             return b.mascot_placement_json();
         }},
        {"panel_open", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(size, page_size(args));
             if (!b.panel_open) {
                 return not_available("panel_open");
             }
             return as_null(b.panel_open(*size));
         }},
        {"panel_fit", Runs::main,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(body, args.required("body", json::read_double));
             TRY_ARG(size, page_size(args));
             if (!b.panel_fit) {
                 return not_available("panel_fit");
             }
             return as_null(b.panel_fit(*body, *size));
         }},
        UNIT_COMMAND(panel_close, Runs::main),
        {"freeze_show", Runs::task,
         [](shell::App&, const CommandBodies& b, Arguments& args) -> Result<std::string> {
             TRY_ARG(view, args.required("view", read_any));
             if (!b.freeze_show) {
                 return not_available("freeze_show");
             }
             return as_null(b.freeze_show(std::move(*view)));
         }},
        UNIT_COMMAND(freeze_hide, Runs::main),
        UNIT_COMMAND(main_fly_to_notch, Runs::task),
        UNIT_COMMAND(app_quit, Runs::main),
        // Reading the desktop's default applications touches files: a task, not the main thread.
        {"browser_name", Runs::task,
         [](shell::App&, const CommandBodies& b, Arguments&) -> Result<std::string> {
             if (!b.browser_name) {
                 return not_available("browser_name");
             }
             auto name = b.browser_name();
             return name ? json::quote(*name) : std::string("null");
         }},
    });

#undef UNIT_COMMAND
#undef TRY_ARG
// NOLINTEND(bugprone-macro-parentheses)

static_assert(kTable.size() == 39);

constexpr auto kNames = [] {
    std::array<std::string_view, kTable.size()> names{};
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        names[i] = kTable[i].name;
    }
    return names;
}();

void answer(shell::Resolver& resolver, Result<std::string> result) {
    if (result) {
        resolver.resolve(std::move(*result));
    } else {
        resolver.reject(std::move(result.error()));
    }
}

Result<std::string> run_command(const Command& command, shell::App& app, const CommandBodies& bodies,
                                const std::string& args_json) {
    auto args = Arguments::parse(command.name, args_json);
    if (!args) {
        return fail(std::move(args.error()));
    }
    return command.run(app, bodies, *args);
}

}  // namespace

// A queue drained by one spawned task at a time, so its work runs in order and never overlaps.
class InOrderTasks {
  public:
    explicit InOrderTasks(TaskSpawner spawn) : spawn_(std::move(spawn)) {}

    static void post(const std::shared_ptr<InOrderTasks>& self, std::function<void()> work) {
        {
            std::lock_guard lock(self->mutex_);
            self->queue_.push_back(std::move(work));
            if (self->draining_) {
                return;
            }
            self->draining_ = true;
        }
        self->spawn_([self] { self->drain(); });
    }

  private:
    void drain() {
        while (true) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    draining_ = false;
                    return;
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    TaskSpawner spawn_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool draining_ = false;
};

Dispatcher::Dispatcher(shell::App& app, CommandBodies bodies, const TaskSpawner& spawn)
    : app_(app),
      bodies_(std::move(bodies)),
      spawn_(spawn),
      in_order_(std::make_shared<InOrderTasks>(spawn)),
      keychain_(std::make_shared<InOrderTasks>(spawn)) {}

std::span<const std::string_view> Dispatcher::command_names() {
    return kNames;
}

bool Dispatcher::dispatch(shell::Invoke& invoke) {
    const Command* command = nullptr;
    for (const Command& candidate : kTable) {
        if (candidate.name == invoke.command) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        return false;
    }
    if (command->runs == Runs::main) {
        answer(invoke.resolver, run_command(*command, app_, bodies_, invoke.args_json));
        return true;
    }
    // The task owns the duty to answer; std::function needs a copyable capture, hence the shared resolver.
    auto resolver = std::make_shared<shell::Resolver>(std::move(invoke.resolver));
    auto work = [this, command, args_json = std::move(invoke.args_json), resolver] {
        answer(*resolver, run_command(*command, app_, bodies_, args_json));
    };
    if (command->runs == Runs::in_order) {
        InOrderTasks::post(in_order_, std::move(work));
    } else if (command->runs == Runs::keychain) {
        InOrderTasks::post(keychain_, std::move(work));
    } else {
        spawn_(std::move(work));
    }
    return true;
}

}  // namespace tarvik::commands

#include "desktop/commands/dispatcher.hpp"

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "desktop/commands/arguments.hpp"
#include "desktop/commands/main_window.hpp"
#include "platform/base/json/writer.hpp"

namespace tarvik::commands {
namespace {

using Run = Result<std::string> (*)(const CommandBodies& bodies, Arguments& args);

struct Entry {
    std::string_view name;
    Runs runs;
    Run run;
};

template <class Answer>
Result<std::string> write_answer(Result<typename BodyAnswer<Answer>::type> done) {
    if (!done) {
        return fail(std::move(done.error()));
    }
    if constexpr (std::is_void_v<Answer>) {
        return std::string("null");
    } else if constexpr (std::is_same_v<Answer, bool>) {
        return std::string(*done ? "true" : "false");
    } else if constexpr (std::is_same_v<Answer, std::string>) {
        return json::quote(*done);
    } else if constexpr (std::is_same_v<Answer, std::optional<std::string>>) {
        return *done ? json::quote(**done) : std::string("null");
    } else {
        static_assert(std::is_same_v<Answer, JsonText>, "an answer the dispatcher cannot write");
        return std::move(*done);
    }
}

// Reading stops at the first failing argument, and a missing body answers only after the arguments read, so
// an argument error looks the same in every build.
template <class C>
Result<std::string> run(const CommandBodies& bodies, Arguments& arguments) {
    auto args = arguments.read(C::fields);
    if (!args) {
        return fail(std::move(args.error()));
    }
    const Body<C>& body = bodies.get<C>();
    if (!body) {
        return fail("`" + std::string(C::name) + "` is not available in this build");
    }
    if constexpr (kTakesArguments<C>) {
        return write_answer<typename C::Answer>(body(std::move(*args)));
    } else {
        return write_answer<typename C::Answer>(body());
    }
}

template <class... Commands>
constexpr auto table_of(CommandList<Commands...> /*list*/) {
    return std::to_array<Entry>({{Commands::name, Commands::runs, &run<Commands>}...});
}

constexpr auto kTable = table_of(AppCommands{});

constexpr auto kNames = [] {
    std::array<std::string_view, kTable.size()> names{};
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        names[i] = kTable[i].name;
    }
    return names;
}();

CommandBodies with_main_window(CommandBodies bodies, shell::App& app) {
    bodies.set<app::MainShow>([&app] { return show_main_window(app); });
    bodies.set<app::MainHide>([&app] { return hide_main_window(app); });
    return bodies;
}

void answer(shell::Resolver& resolver, Result<std::string> result) {
    if (result) {
        resolver.resolve(std::move(*result));
    } else {
        resolver.reject(std::move(result.error()));
    }
}

Result<std::string> run_command(const Entry& command, const CommandBodies& bodies,
                                const std::string& args_json) {
    auto args = Arguments::parse(command.name, args_json);
    if (!args) {
        return fail(std::move(args.error()));
    }
    return command.run(bodies, *args);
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
    : bodies_(with_main_window(std::move(bodies), app)),
      spawn_(spawn),
      in_order_(std::make_shared<InOrderTasks>(spawn)),
      keychain_(std::make_shared<InOrderTasks>(spawn)) {}

std::span<const std::string_view> Dispatcher::command_names() {
    return kNames;
}

bool Dispatcher::dispatch(shell::Invoke& invoke) {
    const Entry* command = nullptr;
    for (const Entry& candidate : kTable) {
        if (candidate.name == invoke.command) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        return false;
    }
    if (command->runs == Runs::main) {
        answer(invoke.resolver, run_command(*command, bodies_, invoke.args_json));
        return true;
    }
    // The task owns the duty to answer; std::function needs a copyable capture, hence the shared resolver.
    auto resolver = std::make_shared<shell::Resolver>(std::move(invoke.resolver));
    auto work = [this, command, args_json = std::move(invoke.args_json), resolver] {
        answer(*resolver, run_command(*command, bodies_, args_json));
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

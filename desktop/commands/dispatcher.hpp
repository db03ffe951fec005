#pragma once
// The program's IPC dispatcher: it finds an invoke's command among the app commands (app_commands.hpp), reads
// its arguments, runs its body where the command says, and answers the page.
//
// Each body comes from the subsystem that builds it and is set in CommandBodies at start-up; a command whose
// body is not in the program answers "`<name>` is not available in this build" once its arguments read.

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "desktop/commands/app_commands.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/invoke.hpp"

namespace tarvik::commands {

// Runs an asynchronous command's work off the main thread.
using TaskSpawner = std::function<void(std::function<void()> work)>;

class InOrderTasks;

class Dispatcher {
  public:
    // `main_show` and `main_hide` are answered by the main-window operations on `app`. Asynchronous commands
    // run on tasks of `spawn`; the login-item commands among them run one at a time in the order they
    // arrived, so two switches in flight end with the later one in force; the secure-store commands likewise,
    // on a queue of their own, so the keychain never blocks the main thread and a write is read back.
    Dispatcher(shell::App& app, CommandBodies bodies, const TaskSpawner& spawn);

    // The shell's invoke hook, on the thread that delivers the invoke. False for a name outside the table
    // (compared byte for byte), leaving the invoke unanswered; true when the invoke is answered or handed to
    // a task that will answer it.
    bool dispatch(shell::Invoke& invoke);

    // The commands' names in AppCommands' order, for tests and documentation.
    static std::span<const std::string_view> command_names();

  private:
    const CommandBodies bodies_;
    TaskSpawner spawn_;
    std::shared_ptr<InOrderTasks> in_order_;
    std::shared_ptr<InOrderTasks> keychain_;
};

}  // namespace tarvik::commands

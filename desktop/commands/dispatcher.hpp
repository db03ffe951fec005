#pragma once
// The program's IPC commands: the table of the 39 app commands, their argument readers and answer forms.
//
// Each body comes from the subsystem that builds it and is plugged into CommandBodies at start-up; a command
// whose body is not in the program answers "`<name>` is not available in this build" once its arguments read.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/mascot/mascot_arguments.hpp"
#include "desktop/recorder/capture_options.hpp"
#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/invoke.hpp"
#include "transport/protocol/records.hpp"

namespace tarvik::commands {

enum class MainLayout { full, side, mini };

// Bodies answering JSON text return it as `json` results; the others answer null or a plain value.
struct CommandBodies {
    std::function<Result<void>(recorder::CaptureOptions options)> capture_start;
    std::function<Result<void>()> capture_stop;
    std::function<Result<std::string>()> capture_state_json;
    std::function<Result<void>()> assist;
    std::function<Result<void>()> suggest;
    std::function<Result<void>(std::uint8_t window_min)> catch_up;
    std::function<Result<void>()> keep_going;
    std::function<Result<void>(protocol::SessionMode mode)> set_mode;
    std::function<Result<void>(std::uint64_t at_ms, bool useful)> card_feedback;
    std::function<Result<void>(std::uint64_t at_ms, protocol::CardTrigger trigger)> card_dismissed;
    std::function<Result<void>(std::string segment_id)> pin_professor;
    std::function<Result<void>(recorder::LectureKeys keys)> keys_set;
    std::function<Result<bool>(std::string chord)> keys_try;
    std::function<Result<std::optional<std::string>>(std::string key)> secure_get;
    std::function<Result<void>(std::string key, std::string value)> secure_set;
    std::function<Result<void>(std::string key)> secure_delete;
    std::function<Result<bool>()> login_item_get;
    std::function<Result<void>(bool on)> login_item_set;
    std::function<Result<void>(MainLayout layout)> main_layout;
    std::function<Result<void>(bool on)> main_full_bleed;
    std::function<Result<std::string>()> microphones_json;
    std::function<std::string()> request_microphone;
    std::function<std::string()> request_system_audio;
    std::function<Result<void>()> smoke_record_seconds;
    std::function<Result<void>(mascot::Anchor anchor, std::optional<mascot::Spot> spot)> mascot_show;
    std::function<Result<void>()> mascot_hide;
    std::function<Result<std::string>(double dx, double dy)> mascot_slide_json;
    std::function<Result<std::string>()> mascot_slide_end_json;
    std::function<Result<std::string>()> mascot_placement_json;
    std::function<Result<void>(mascot::PageSize size)> panel_open;
    std::function<Result<void>(double body, mascot::PageSize size)> panel_fit;
    std::function<Result<void>()> panel_close;
    std::function<Result<void>(json::Value view)> freeze_show;
    std::function<Result<void>()> freeze_hide;
    std::function<Result<void>()> main_fly_to_notch;
    // Quits the program, asking first during a lecture (Linux has no application menu or dock to quit from).
    std::function<Result<void>()> app_quit;
    // The name of the student's default web browser, or nothing when the desktop names none.
    std::function<std::optional<std::string>()> browser_name;
};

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

    // The names of the table, for tests and documentation.
    static std::span<const std::string_view> command_names();

  private:
    shell::App& app_;
    const CommandBodies bodies_;
    TaskSpawner spawn_;
    std::shared_ptr<InOrderTasks> in_order_;
    std::shared_ptr<InOrderTasks> keychain_;
};

}  // namespace tarvik::commands

#include "command_bodies.hpp"

#include "commands/plugin_commands.hpp"
#include "desktop/recorder/capture_commands.hpp"
#include "desktop/recorder/capture_options.hpp"
#include "desktop/recorder/program_app.hpp"
#include "desktop/recorder/tap_helper.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/process/process_spawner.hpp"

namespace tarvik::desktop {

commands::CommandBodies connect_command_bodies(shell::App& app, const std::string& identifier,
                                               std::shared_ptr<platform::LoginItem> login_item,
                                               platform::GlobalShortcuts& shortcuts) {
    commands::CommandBodies bodies;

    // A lecture starts on the command's task and is installed on the main thread; it stops from there.
    auto lectures = recorder::make_program_recorder_app(app, shortcuts);
    bodies.capture_start = [lectures](json::Value options) -> Result<void> {
        auto read = recorder::read_capture_options(std::move(options));
        if (!read) {
            return fail(std::move(read.error()));
        }
        return recorder::capture_start(*lectures, *read);
    };
    bodies.capture_stop = [lectures] { return recorder::capture_stop(*lectures); };

    // The records of capture_start and keys_set are the recorder's; their readers check the arguments.
    bodies.check_capture_options = [](const json::Value& options) -> Result<void> {
        auto read = recorder::read_capture_options(json::Value(options));
        if (!read) {
            return fail(std::move(read.error()));
        }
        return {};
    };
    bodies.check_lecture_keys = [](const json::Value& keys) -> Result<void> {
        auto read = recorder::read_lecture_keys(json::Value(keys));
        if (!read) {
            return fail(std::move(read.error()));
        }
        return {};
    };

    // The system-audio probe runs the tap helper for a second on the command's task.
    bodies.request_system_audio = [spawner = platform::make_posix_spawner()] {
        return recorder::probe_system_audio(*spawner, recorder::tap_helper_command());
    };

    commands::connect_plugin_commands(bodies, {std::make_shared<commands::SecureStoreCommands>(
                                                   identifier, platform::make_secret_service_store),
                                               std::move(login_item)});
    return bodies;
}

}  // namespace tarvik::desktop

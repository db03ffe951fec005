#include "command_bodies.hpp"

#include <future>
#include <memory>

#include "commands/login_item_commands.hpp"
#include "commands/secure_store_commands.hpp"
#include "desktop/recorder/capture_options.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/login_item/xdg_autostart_login_item.hpp"

namespace tarvik::desktop {

commands::CommandBodies connect_command_bodies(shell::App& /*app*/, const std::string& identifier) {
    commands::CommandBodies bodies;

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

    auto secure_store = std::make_shared<commands::SecureStoreCommands>(
        identifier, [] { return platform::make_secret_service_store(); });
    bodies.secure_get = [secure_store](std::string key) { return secure_store->get(key); };
    bodies.secure_set = [secure_store](std::string key, std::string value) {
        return secure_store->set(key, value);
    };
    bodies.secure_delete = [secure_store](std::string key) { return secure_store->remove(key); };

    // The login-item calls run in order on their own thread; the command's task waits for its answer.
    auto login_item = std::make_shared<commands::LoginItemCommands>(platform::make_xdg_autostart_login_item(
        {"tarvik-desktop", "Tarvik", platform::running_program_path()}));
    bodies.login_item_get = [login_item]() -> Result<bool> {
        auto answer = std::make_shared<std::promise<Result<bool>>>();
        auto result = answer->get_future();
        login_item->get([answer](Result<bool> registered) { answer->set_value(std::move(registered)); });
        return result.get();
    };
    bodies.login_item_set = [login_item](bool on) -> Result<void> {
        auto answer = std::make_shared<std::promise<Result<void>>>();
        auto result = answer->get_future();
        login_item->set(on, [answer](Result<void> done) { answer->set_value(std::move(done)); });
        return result.get();
    };
    return bodies;
}

}  // namespace tarvik::desktop

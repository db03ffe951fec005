#include "command_bodies.hpp"

#include "commands/plugin_commands.hpp"
#include "platform/credentials/credential_store.hpp"

namespace tarvik::desktop {

commands::CommandBodies connect_command_bodies(shell::App& /*app*/, const std::string& identifier,
                                               std::shared_ptr<platform::LoginItem> login_item) {
    commands::CommandBodies bodies;
    commands::connect_plugin_commands(
        bodies, {std::make_shared<commands::SecureStoreCommands>(identifier, platform::make_secret_service_store),
                 std::move(login_item)});
    return bodies;
}

}  // namespace tarvik::desktop

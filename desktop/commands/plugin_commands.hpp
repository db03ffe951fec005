#pragma once
// The app commands that stand on the shell's plug-ins: the secure store (credential store) and the login
// item.

#include <memory>

#include "desktop/commands/dispatcher.hpp"
#include "desktop/commands/secure_store_commands.hpp"
#include "platform/login_item/login_item.hpp"

namespace tarvik::commands {

struct PluginCommandServices {
    std::shared_ptr<SecureStoreCommands> secure_store;
    std::shared_ptr<platform::LoginItem> login_item;
};

// Plugs the bodies of secure_get, secure_set, secure_delete, login_item_get and login_item_set into `bodies`.
// The login item's errors pass on unchanged; the dispatcher runs its two commands in order off the main
// thread.
void connect_plugin_commands(CommandBodies& bodies, PluginCommandServices services);

}  // namespace tarvik::commands

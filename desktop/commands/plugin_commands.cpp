#include "desktop/commands/plugin_commands.hpp"

namespace tarvik::commands {

void connect_plugin_commands(CommandBodies& bodies, PluginCommandServices services) {
    auto store = std::move(services.secure_store);
    bodies.secure_get = [store](const std::string& key) { return store->get(key); };
    bodies.secure_set = [store](const std::string& key, const std::string& value) {
        return store->set(key, value);
    };
    bodies.secure_delete = [store](const std::string& key) { return store->remove(key); };

    auto login_item = std::move(services.login_item);
    bodies.login_item_get = [login_item] { return login_item->is_registered(); };
    bodies.login_item_set = [login_item](bool on) {
        return on ? login_item->register_at_login() : login_item->unregister_at_login();
    };
}

}  // namespace tarvik::commands

#include "desktop/commands/plugin_commands.hpp"

namespace tarvik::commands {

void connect_plugin_commands(CommandBodies& bodies, PluginCommandServices services) {
    auto store = std::move(services.secure_store);
    bodies.set<app::SecureGet>([store](const app::SecureGet::Args& args) { return store->get(args.key); });
    bodies.set<app::SecureSet>(
        [store](const app::SecureSet::Args& args) { return store->set(args.key, args.value); });
    bodies.set<app::SecureDelete>(
        [store](const app::SecureDelete::Args& args) { return store->remove(args.key); });

    auto login_item = std::move(services.login_item);
    bodies.set<app::LoginItemGet>([login_item] { return login_item->is_registered(); });
    bodies.set<app::LoginItemSet>([login_item](const app::LoginItemSet::Args& args) {
        return args.on ? login_item->register_at_login() : login_item->unregister_at_login();
    });
}

}  // namespace tarvik::commands

#include "startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/main_window.hpp"
#include "context/app_context.hpp"
#include "deep_links.hpp"
#include "navigation_guard.hpp"
#include "platform/json/reader.hpp"
#include "platform/shell/event_plugin.hpp"
#include "platform/shell/gtk/gtk_shell.hpp"

namespace tarvik::desktop {
namespace {

// Pages load from "tarvik://localhost/"; the same scheme's other hosts are the program's deep links.
constexpr const char* kAssetScheme = "tarvik";

// Test builds let WebDriver drive the main window when started with this flag; release builds refuse it as an
// unknown option.
constexpr std::string_view kAutomationFlag = "--automation";

bool take_automation_flag([[maybe_unused]] int& argc, [[maybe_unused]] char** argv) {
#ifdef TARVIK_TEST_HOOKS
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == kAutomationFlag) {
            for (int j = i; j < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            return true;
        }
    }
#endif
    return false;
}

// The "url" member of a command's arguments, for commands the allow-list scopes by URL.
std::string url_argument(std::string_view args_json) {
    auto parsed = json::read(args_json);
    if (!parsed || !parsed->is<json::Object>()) {
        return {};
    }
    for (const json::Member& member : *parsed->get_if<json::Object>()) {
        if (const auto* url = member.value.get_if<std::string>(); member.key == "url" && url != nullptr) {
            return *url;
        }
    }
    return {};
}

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(101);
}

}  // namespace

void run(int argc, char** argv) {
    const bool automation = take_automation_flag(argc, argv);

    // Single instance and deep links are the shell's own (one application on the session bus, URLs handed to
    // it by a later start); the plug-ins below follow them in this order.
    std::vector<std::unique_ptr<shell::Plugin>> plugins;
    plugins.push_back(std::make_unique<NavigationGuard>(kAssetScheme));
    plugins.push_back(std::make_unique<shell::EventPlugin>());

    auto context = context::build_context_on_thread(context::AssetTable::embedded());
    if (!context) {
        die(context.error());
    }

    shell::ShellConfig config;
    config.application_id = context->identity.identifier;
    config.application_name = context->identity.product_name;
    config.version = context->identity.version;
    config.asset_scheme = kAssetScheme;
    config.content_security_policy = context->content_security_policy;
    config.assets = context->assets;
    config.windows = context->windows;
    config.icon_rgba = context->icon_rgba;
    config.icon_size = {context::kIconSide, context::kIconSide};
    config.allow_automation = automation;

    // Lives as long as the process: the shell calls into it until the end.
    static std::unique_ptr<commands::Dispatcher> dispatcher;
    shell::ShellHooks hooks;
    hooks.setup = [](shell::App& app) -> std::expected<void, std::string> {
        dispatcher = std::make_unique<commands::Dispatcher>(app, commands::CommandBodies{},
                                                            commands::thread_per_task());
        register_deep_link_listener(app);
        return {};
    };
    hooks.window_event = commands::on_main_window_event;
    hooks.invoke = [](shell::App&, shell::Invoke& invoke) {
        return dispatcher && dispatcher->dispatch(invoke);
    };
    hooks.second_instance = commands::on_second_instance;
    hooks.check_plugin_command = [allow_list = context->allow_list](std::string_view command,
                                                                    std::string_view window_label,
                                                                    std::string_view args_json) {
        const std::string url = allow_list.is_url_scoped(command) ? url_argument(args_json) : std::string();
        return allow_list.check(command, window_label, true, url);
    };

    std::exit(shell::run_gtk_shell(std::move(config), std::move(hooks), std::move(plugins), argc, argv));
}

}  // namespace tarvik::desktop

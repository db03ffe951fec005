#include "desktop/startup.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/command_bodies.hpp"
#include "desktop/commands/dispatcher.hpp"
#include "desktop/commands/main_window.hpp"
#include "desktop/context/app_context.hpp"
#include "desktop/deep_links.hpp"
#include "desktop/navigation_guard.hpp"
#include "platform/base/json/reader.hpp"
#include "platform/base/thread/task_pool.hpp"
#include "platform/base/tls/tls_config.hpp"
#include "platform/log/log.hpp"
#include "platform/login_item/login_item_xdg.hpp"
#include "platform/opener/link_opener_gio.hpp"
#include "platform/panels/panels_gtk.hpp"
#include "platform/plugins/link_opener_plugin.hpp"
#include "platform/plugins/login_item_plugin.hpp"
#include "platform/plugins/shortcuts_plugin.hpp"
#include "platform/plugins/updater_plugin.hpp"
#include "platform/shell/gtk/gtk_shell.hpp"
#include "platform/updater/restart.hpp"
#include "platform/updater/updater_https.hpp"

namespace tarvik::desktop {
namespace {

constexpr platform::Log log("startup");

// The page's asynchronous commands share this many threads; a burst beyond it waits its turn.
constexpr std::size_t kCommandThreads = 8;

// Pages load from "tarvik://localhost/"; the same scheme's other hosts are the program's deep links.
constexpr const char* kAssetScheme = "tarvik";

// Flags only a test build accepts (a release build refuses them as unknown options): --automation lets
// WebDriver drive the program's windows; --report-load prints a line when a window's page has loaded;
// --without-mascot leaves the mascot panel out (memory benchmarks compare the two).
constexpr std::string_view kAutomationFlag = "--automation";
constexpr std::string_view kReportLoadFlag = "--report-load";
constexpr std::string_view kWithoutMascotFlag = "--without-mascot";

// Removes `flag` from the arguments; true when it was there.
bool take_test_flag([[maybe_unused]] std::string_view flag, [[maybe_unused]] int& argc,
                    [[maybe_unused]] char** argv) {
#ifdef TARVIK_TEST_HOOKS
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == flag) {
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

// Removes `option` and the value after it from the arguments; the value when it was there.
std::optional<std::string> take_test_option([[maybe_unused]] std::string_view option,
                                            [[maybe_unused]] int& argc, [[maybe_unused]] char** argv) {
#ifdef TARVIK_TEST_HOOKS
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == option) {
            std::string value = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j) {
                argv[j] = argv[j + 2];
            }
            argc -= 2;
            return value;
        }
    }
#endif
    return std::nullopt;
}

// A test build may take its updates from elsewhere: a manifest address, the key that signs its packages and
// the CA of the server, all three together (--update-manifest URL --update-key BASE64 --update-ca PEM-FILE).
struct UpdateSourceOverride {
    std::string manifest_url;
    std::string public_key_base64;
    std::string ca_pem;
};

std::optional<UpdateSourceOverride> take_update_source(int& argc, char** argv) {
    auto manifest = take_test_option("--update-manifest", argc, argv);
    auto key = take_test_option("--update-key", argc, argv);
    auto ca_file = take_test_option("--update-ca", argc, argv);
    if (!manifest || !key || !ca_file) {
        return std::nullopt;
    }
    std::ifstream in(*ca_file, std::ios::binary);
    std::string ca_pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return UpdateSourceOverride{std::move(*manifest), std::move(*key), std::move(ca_pem)};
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
    log.error(message);
    std::exit(101);
}

// The updater with the context's endpoint and key and the built-in trust anchors; it replaces `program`.
Result<std::unique_ptr<platform::Updater>> make_updater(
    const context::AppContext& context, const std::filesystem::path& program,
    const std::optional<UpdateSourceOverride>& test_source) {
    const auto config = context.plugin_config.find("updater");
    if (config == context.plugin_config.end()) {
        return fail("the updater has no configuration");
    }
    auto settings = platform::read_updater_config(config->second);
    if (!settings) {
        return fail(std::move(settings.error()));
    }
    if (test_source) {
        settings->manifest_url = test_source->manifest_url;
        settings->public_key_base64 = test_source->public_key_base64;
    }
    auto tls = test_source ? platform::build_tls_client_config_with_extra_anchor(test_source->ca_pem)
                           : platform::build_tls_client_config();
    if (!tls) {
        return fail(std::move(tls.error()));
    }
    settings->running_version = context.identity.version;
    settings->installed_program = program;
    return platform::make_https_updater(std::move(*settings), std::move(*tls));
}

}  // namespace

void run(int argc, char** argv) {
    const bool automation = take_test_flag(kAutomationFlag, argc, argv);
    const bool report_load = take_test_flag(kReportLoadFlag, argc, argv);
    const bool without_mascot = take_test_flag(kWithoutMascotFlag, argc, argv);
    const auto test_update_source = take_update_source(argc, argv);

    // Read before an update can replace the file, so that a restart starts what is installed then.
    const std::filesystem::path program = platform::running_executable();

    auto context = context::build_context_on_thread(context::AssetTable::embedded());
    if (!context) {
        die(context.error());
    }

    // Single instance and deep links are the shell's own (one application on the session bus, URLs handed to
    // it by a later start); the plug-ins below follow them in this order. The process spawner is the
    // recorder's and has no page commands; the panels service is made with the mascot in the setup hook.
    std::shared_ptr<platform::LoginItem> login_item =
        platform::make_xdg_autostart_login_item({"tarvik-desktop", context->identity.product_name, program});
    std::vector<std::unique_ptr<shell::Plugin>> plugins;
    plugins.push_back(std::make_unique<NavigationGuard>(kAssetScheme));
    plugins.push_back(std::make_unique<platform::LinkOpenerPlugin>(platform::make_gio_link_opener()));
    plugins.push_back(
        std::make_unique<platform::UpdaterPlugin>(make_updater(*context, program, test_update_source)));
    plugins.push_back(std::make_unique<platform::RestartPlugin>());
    plugins.push_back(std::make_unique<platform::LoginItemPlugin>(login_item));
    // The lecture keys' handler comes with the command bodies, which the setup hook makes.
    auto lecture_key_handler = std::make_shared<platform::ShortcutHandler>();
    auto shortcuts = std::make_unique<platform::GlobalShortcutsPlugin>(
        [lecture_key_handler](const platform::KeyChord& chord, platform::ShortcutState state) {
            if (*lecture_key_handler) {
                (*lecture_key_handler)(chord, state);
            }
        });
    // Quitting asks about a running lecture; the flow comes with the command bodies as well.
    auto quit_handler = std::make_shared<std::function<void()>>();
    platform::GlobalShortcuts* shortcut_service =
        shortcuts.get();  // the shell keeps the plug-in until the end
    plugins.push_back(std::move(shortcuts));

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
    config.report_loads = report_load;

    // Lives as long as the process: the shell calls into it until the end.
    static std::unique_ptr<commands::Dispatcher> dispatcher;
    shell::ShellHooks hooks;
    hooks.setup = [identifier = context->identity.identifier, product_name = context->identity.product_name,
                   login_item, shortcut_service, lecture_key_handler, quit_handler,
                   without_mascot](shell::App& app) -> Result<void> {
        // The panels live as long as the process: their timers and pointer watch run until the end.
        static platform::Panels* panels = platform::make_gtk_panels(app).release();
        std::shared_ptr<mascot::Mascot> island;
        if (!without_mascot) {
            island = std::make_shared<mascot::Mascot>(app, *panels);
            if (auto made = island->set_up(product_name); !made) {
                return made;
            }
        }
        ProgramCommands made = connect_command_bodies(app, identifier, login_item, *shortcut_service,
                                                      {*panels, island, product_name});
        *lecture_key_handler = std::move(made.on_lecture_key);
        made.quit->bind_quit_key();
        *quit_handler = [quit = made.quit] { quit->request(); };
        // Lives as long as the process, like the dispatcher: a job may still run when the main loop ends.
        static auto* command_pool = new platform::TaskPool("tv-command", kCommandThreads);
        dispatcher = std::make_unique<commands::Dispatcher>(
            app, std::move(made.bodies),
            [](std::function<void()> work) { command_pool->post(std::move(work)); });
        register_deep_link_listener(app);
        return {};
    };
    hooks.window_event = commands::on_main_window_event;
    hooks.invoke = [](shell::App&, shell::Invoke& invoke) {
        return dispatcher && dispatcher->dispatch(invoke);
    };
    hooks.second_instance = commands::on_second_instance;
    hooks.quit_requested = [quit_handler](shell::App& app) {
        if (*quit_handler) {
            (*quit_handler)();
        } else {
            app.quit();
        }
    };
    hooks.check_plugin_command = [allow_list = context->allow_list](
                                     std::string_view command, std::string_view window_label,
                                     bool local_origin, std::string_view args_json) {
        const std::string url = allow_list.is_url_scoped(command) ? url_argument(args_json) : std::string();
        return allow_list.check(command, window_label, local_origin, url);
    };

    std::exit(shell::run_gtk_shell(std::move(config), std::move(hooks), std::move(plugins), argc, argv));
}

}  // namespace tarvik::desktop

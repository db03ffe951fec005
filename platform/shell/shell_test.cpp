#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/log/log_double.hpp"
#include "platform/shell/assets.hpp"
#include "platform/shell/command_router.hpp"
#include "platform/shell/invoke.hpp"
#include "platform/shell/page_log.hpp"
#include "platform/shell/shell_commands.hpp"
#include "platform/shell/shell_double.hpp"

namespace tarvik::shell {
namespace {

class MapAssets final : public AssetSource {
  public:
    std::optional<std::string> get(std::string_view path) const override {
        auto found = files.find(std::string(path));
        if (found == files.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::map<std::string, std::string> files{{"/index.html", "main"},
                                             {"/mascot.html", "mascot"},
                                             {"/guide/index.html", "guide"},
                                             {"/assets/app-1a2B_c-d.js", "js"}};
};

TEST(ServeAsset, TriesThePathThenHtmlThenIndexThenTheMainPage) {
    MapAssets assets;
    struct Case {
        std::string request, path, mime;
    };
    for (const Case& c :
         std::vector<Case>{{"/mascot.html", "/mascot.html", "text/html"},
                           {"/mascot", "/mascot.html", "text/html"},
                           {"/guide", "/guide/index.html", "text/html"},
                           {"/", "/index.html", "text/html"},
                           {"/no/such/file.png", "/index.html", "text/html"},
                           {"/assets/app-1a2B_c-d.js", "/assets/app-1a2B_c-d.js", "text/javascript"}}) {
        auto served = serve_asset(assets, c.request);
        ASSERT_TRUE(served) << c.request;
        EXPECT_EQ(served->path, c.path) << c.request;
        EXPECT_EQ(served->mime_type, c.mime) << c.request;
    }
    assets.files.erase("/index.html");
    EXPECT_FALSE(serve_asset(assets, "/missing"));
}

TEST(Resolver, AnswersOnceAndRejectsWhenDroppedUnanswered) {
    std::vector<Answer> answers;
    {
        Resolver resolver([&](Answer answer) { answers.push_back(std::move(answer)); });
        resolver.resolve("1");
        resolver.reject("late");
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<Resolved>(answers[0]).json, "1");

    answers.clear();
    {
        Resolver dropped([&](Answer answer) { answers.push_back(std::move(answer)); });
        Resolver moved = std::move(dropped);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<Rejected>(answers[0]).text, "the command ended without an answer");
}

TEST(ShellDouble, RunsMainThreadTasksInlineThereAndQueuesThemFromOtherThreads) {
    ShellDouble app;
    std::vector<int> order;
    ASSERT_TRUE(app.run_on_main([&] { order.push_back(1); }));
    EXPECT_EQ(order, std::vector<int>{1});
    std::thread([&] {
        EXPECT_FALSE(app.is_main_thread());
        ASSERT_TRUE(app.run_on_main([&] { order.push_back(2); }));
        ASSERT_TRUE(app.run_on_main([&] { order.push_back(3); }));
    }).join();
    EXPECT_EQ(order, std::vector<int>{1});
    app.run_pending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EventListeners, AWindowHearsAnEventWhileOneOfItsListenersRemains) {
    EventListeners listeners;
    listeners.listen("main", {"link://opened", 1});
    listeners.listen("main", {"link://opened", 2});
    listeners.listen("mascot", {"capture://state", 1});
    EXPECT_TRUE(listeners.listens("main", "link://opened"));
    EXPECT_FALSE(listeners.listens("main", "capture://state"));
    EXPECT_FALSE(listeners.listens("main", "link://"));
    listeners.unlisten("main", {"link://opened", 1});
    EXPECT_TRUE(listeners.listens("main", "link://opened"));
    listeners.unlisten("main", {"link://opened", 2});
    EXPECT_FALSE(listeners.listens("main", "link://opened"));
    listeners.forget("mascot");
    EXPECT_FALSE(listeners.listens("mascot", "capture://state"));
}

// A page's report reaches the log without addresses, e-mail addresses or quoted text, and cut short.
TEST(PageLog, ReportsAreWrittenWithoutWhatMayNameAPersonOrHoldASecret) {
    const platform::ScopedLogDouble log(platform::LogLevel::warning);
    log_page_report("main", "warning",
                    "uncaught exception: JSON Parse error: Unexpected \"my notes\" from "
                    "wss://example.com/v1/session?token=abc for ada@example.com");
    log_page_report("main", "debug", "an expected failure");
    log_page_report("mascot", "", std::string(500, 'x') + "\xc3\xa9");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(
        lines[0],
        "warning page: main page: uncaught exception: JSON Parse error: Unexpected \"...\" from <address> "
        "for <e-mail>");
    EXPECT_EQ(lines[1],
              "warning page: mascot page: " + std::string(platform::kOutsideTextLimit, 'x') + "...");
    EXPECT_EQ(platform::outside_text(std::string(platform::kOutsideTextLimit - 1, 'x') + "\xc3\xa9"),
              std::string(platform::kOutsideTextLimit - 1, 'x') + "...");
}

TEST(ShellCommandArguments, NameWhatIsMissingOrWrong) {
    auto emit = read_emit_args(R"({"target":"mascot","event":"freeze://update"})", true);
    ASSERT_TRUE(emit);
    EXPECT_EQ(emit->target, "mascot");
    EXPECT_EQ(emit->payload_json, "null");
    EXPECT_EQ(read_emit_args(R"({"event":"x","payload":{"b":[1,"\u00e9"],"a":null}})", false)->payload_json,
              R"({"b":[1,"é"],"a":null})");
    EXPECT_EQ(read_emit_args(R"({"event":"x"})", true).error(), "missing key `target`");
    EXPECT_EQ(read_emit_args(R"({"event":""})", false).error(),
              "invalid argument `event`: an event needs a name");
    EXPECT_EQ(read_listen_args(R"({"event":"x"})").error(), "missing key `id`");
    EXPECT_EQ(read_listen_args(R"({"event":"x","id":-1})").error(),
              "invalid argument `id`: invalid value: integer `-1`, expected u64");
    EXPECT_EQ(read_listen_args("[]").error(), "the arguments of a shell command are an object");
}

// A plug-in named "echo" that answers its "say" command with its arguments.
class EchoPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "echo"; }
    bool handle_command(std::string_view command, Invoke& invoke) override {
        if (command != "say") {
            return false;
        }
        invoke.resolver.resolve(invoke.args_json);
        return true;
    }
};

struct RoutedCall {
    std::string command;
    std::string args_json;
    bool local_origin = true;
};

// Routes one call from the `main` window and gives its answer as "value <json>" or "rejected <text>".
std::string answer_of(CommandRouter& router, const RoutedCall& call) {
    std::string answer = "none";
    router.route(Invoke{call.command, call.args_json, "main", Resolver([&](Answer given) {
                            if (const auto* resolved = std::get_if<Resolved>(&given)) {
                                answer = "value " + resolved->json;
                            } else {
                                answer = "rejected " + std::get<Rejected>(given).text;
                            }
                        }),
                        call.local_origin});
    return answer;
}

TEST(CommandRouter, SendsEachCommandWhereItsNameSaysAfterTheAllowList) {
    ShellDouble app;
    WindowOptions main_window;
    main_window.label = "main";
    ASSERT_TRUE(app.create_window(main_window));
    ShellHooks hooks;
    hooks.invoke = [](App&, Invoke& invoke) {
        if (invoke.command != "ping") {
            return false;
        }
        invoke.resolver.resolve(R"("pong")");
        return true;
    };
    std::vector<std::string> checked;
    hooks.check_plugin_command = [&](std::string_view command, std::string_view window_label,
                                     bool local_origin, std::string_view) -> Result<void> {
        checked.push_back(std::string(command) + " from " + std::string(window_label) +
                          (local_origin ? " (local)" : " (remote)"));
        if (!local_origin || command == "echo.forbidden") {
            return fail("not allowed: " + std::string(command));
        }
        return {};
    };
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<EchoPlugin>());
    EventListeners listeners;
    CommandRouter router(app, hooks, plugins, listeners, "0.1.33");

    const struct {
        RoutedCall call;
        std::string answer;
    } cases[] = {
        {{"ping", "{}"}, R"(value "pong")"},
        {{"nothing", "{}"}, "rejected command nothing not found"},
        {{"echo.say", R"({"a":1})"}, R"(value {"a":1})"},
        {{"echo.forbidden", "{}"}, "rejected not allowed: echo.forbidden"},
        {{"echo.say", "{}", false}, "rejected not allowed: echo.say"},
        {{"event.listen", R"({"event":"e","id":1})"}, "value null"},
        {{"event.emit", R"({"event":"e","payload":7})"}, "value null"},
        {{"event.emit_to", R"({"target":"nobody","event":"e"})"}, "rejected no window labelled nobody"},
        {{"window.is_visible", "{}"}, "value true"},
        {{"app.version", "{}"}, R"(value "0.1.33")"},
        // Granted, but neither the shell nor a plug-in has it.
        {{"echo.shout", "{}"}, "rejected `echo.shout` is not available on Linux"},
        {{"window.title", "{}"}, "rejected `window.title` is not available on Linux"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_of(router, c.call), c.answer) << c.call.command;
    }
    EXPECT_TRUE(listeners.listens("main", "e"));
    EXPECT_EQ(app.events(), (std::vector<EmittedEvent>{{std::nullopt, "e", "7"}}));
    // Only dotted names meet the allow-list, with the calling window and the page's real origin.
    EXPECT_EQ(checked.front(), "echo.say from main (local)");
    EXPECT_EQ(checked.size(), 10U);
    EXPECT_EQ(checked[2], "echo.say from main (remote)");

    // Without an allow-list the shell cannot tell a granted name from a wrong one.
    hooks.check_plugin_command = nullptr;
    EXPECT_EQ(answer_of(router, {"other.say", "{}"}), "rejected command other.say not found");
}

TEST(CommandRouter, DragsAndMaximizesTheCallingWindow) {
    ShellDouble app;
    for (const char* label : {"main", "mascot"}) {
        WindowOptions options;
        options.label = label;
        ASSERT_TRUE(app.create_window(options));
    }
    ShellHooks hooks;
    std::vector<std::unique_ptr<Plugin>> plugins;
    EventListeners listeners;
    CommandRouter router(app, hooks, plugins, listeners, "0.1.33");
    auto main_window = app.window_double("main");

    EXPECT_EQ(answer_of(router, {"window.start_dragging", "{}"}), "value null");
    EXPECT_EQ(main_window->calls.back(), "start_dragging");
    EXPECT_TRUE(app.window_double("mascot")->calls.empty());
    main_window->fail("start_dragging", "no mouse button is held on the window");
    EXPECT_EQ(answer_of(router, {"window.start_dragging", "{}"}),
              "rejected no mouse button is held on the window");

    EXPECT_EQ(answer_of(router, {"window.toggle_maximize", "{}"}), "value null");
    EXPECT_TRUE(main_window->maximized);
    EXPECT_EQ(answer_of(router, {"window.is_maximized", "{}"}), "value true");
    EXPECT_EQ(answer_of(router, {"window.toggle_maximize", "{}"}), "value null");
    EXPECT_FALSE(main_window->maximized);
    EXPECT_EQ(answer_of(router, {"window.is_maximized", "{}"}), "value false");
    main_window->fail("is_maximized", "the window is gone");
    EXPECT_EQ(answer_of(router, {"window.toggle_maximize", "{}"}), "rejected the window is gone");

    ASSERT_TRUE(main_window->destroy());
    EXPECT_EQ(answer_of(router, {"window.start_dragging", "{}"}), "rejected no window");
}

}  // namespace
}  // namespace tarvik::shell

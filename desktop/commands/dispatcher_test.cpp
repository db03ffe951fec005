#include "desktop/commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "platform/shell/shell_double.hpp"

namespace tarvik::commands {
namespace {

struct Call {
    std::optional<shell::Answer> answer;
    bool dispatched = false;
};

class DispatcherTest : public ::testing::Test {
  protected:
    // Runs one invoke and, for a task command, the task it spawned.
    Call call(const std::string& command, const std::string& args_json = "{}") {
        auto answer = std::make_shared<std::optional<shell::Answer>>();
        shell::Invoke invoke{command, args_json, "main",
                             shell::Resolver([answer](shell::Answer a) { *answer = std::move(a); })};
        Dispatcher dispatcher(app, bodies,
                              [this](std::function<void()> work) { tasks.push_back(std::move(work)); });
        Call result;
        result.dispatched = dispatcher.dispatch(invoke);
        while (!tasks.empty()) {
            auto work = std::move(tasks.front());
            tasks.pop_front();
            work();
        }
        if (!result.dispatched) {
            // An unknown name leaves the invoke to the shell, unanswered.
            EXPECT_FALSE(answer->has_value());
            invoke.resolver.reject("shell answered");
        }
        result.answer = *answer;
        return result;
    }

    static std::string error_of(const Call& c) {
        const auto* rejected = c.answer ? std::get_if<shell::Rejected>(&*c.answer) : nullptr;
        return rejected ? rejected->text : "(no error)";
    }
    static std::string json_of(const Call& c) {
        const auto* resolved = c.answer ? std::get_if<shell::Resolved>(&*c.answer) : nullptr;
        return resolved ? resolved->json : "(no value)";
    }

    shell::ShellDouble app;
    CommandBodies bodies;
    std::deque<std::function<void()>> tasks;
};

TEST_F(DispatcherTest, LeavesNamesOutsideTheTableToTheShell) {
    for (const char* name : {"CATCH_UP", "catch_up ", "Main_show", "start_dragging", "window.start_dragging",
                             "", "smoke", "request_system_audio_x"}) {
        EXPECT_FALSE(call(name).dispatched) << name;
    }
    EXPECT_EQ(Dispatcher::command_names().size(), 39u);
}

TEST_F(DispatcherTest, ReadsArgumentsInOrderAndAnswersTheFirstFailure) {
    std::vector<std::string> reached;
    bodies.set<app::CatchUp>([&](const protocol::client::CatchUp& request) -> Result<void> {
        const std::string n = std::to_string(request.window_min);
        reached.push_back("catch_up " + n);
        return fail("no " + n + "-minute catch-up");
    });
    bodies.set<app::CardFeedback>([&](const protocol::client::CardFeedback& feedback) -> Result<void> {
        reached.push_back("card_feedback " + std::to_string(feedback.at_ms) +
                          (feedback.useful ? " yes" : " no"));
        return {};
    });
    bodies.set<app::CardDismissed>([&](const protocol::client::CardDismissed& dismissed) -> Result<void> {
        reached.push_back("card_dismissed " + std::to_string(static_cast<int>(dismissed.trigger)));
        return {};
    });
    bodies.set<app::SetMode>([&](const protocol::client::SetMode&) -> Result<void> { return {}; });

    struct Case {
        std::string command, args, error;
    };
    const std::string catch_up = "invalid argument `windowMin` of command `catch_up`: ";
    for (const Case& c : std::vector<Case>{
             {"catch_up", "{}", catch_up + "missing key `windowMin` for command `catch_up`"},
             {"catch_up", R"({"windowMin":300})", catch_up + "invalid value: integer `300`, expected u8"},
             {"catch_up", R"({"windowMin":-1})", catch_up + "invalid value: integer `-1`, expected u8"},
             {"catch_up", R"({"windowMin":2.5})",
              catch_up + "invalid type: floating point `2.5`, expected u8"},
             {"catch_up", R"({"windowMin":null})", catch_up + "invalid type: null, expected u8"},
             {"catch_up", R"({"windowMin":3})", "no 3-minute catch-up"},
             {"capture_start", R"({"options":[]})",
              "invalid argument `options` of command `capture_start`: invalid length 0, expected struct "
              "CaptureOptions with 7 elements"},
             {"keys_set", R"({"keys":["Alt+F1",3]})",
              "invalid argument `keys` of command `keys_set`: invalid type: integer `3`, expected a string"},
             {"card_feedback", "{}",
              "invalid argument `atMs` of command `card_feedback`: missing key `atMs` for command "
              "`card_feedback`"},
             {"card_feedback", R"({"atMs":5})",
              "invalid argument `useful` of command `card_feedback`: missing key `useful` for command "
              "`card_feedback`"},
             {"card_dismissed", R"({"atMs":5,"trigger":"other"})",
              "invalid argument `trigger` of command `card_dismissed`: unknown variant `other`, expected one "
              "of "
              "`name`, `question`, `assist`"},
             {"set_mode", R"({"mode":"Lecture"})",
              "invalid argument `mode` of command `set_mode`: unknown variant `Lecture`, expected `lecture` "
              "or "
              "`discussion`"},
         }) {
        EXPECT_EQ(error_of(call(c.command, c.args)), c.error) << c.command << " " << c.args;
    }
    EXPECT_EQ(json_of(call("card_feedback", R"({"useful":false,"atMs":18446744073709551615})")), "null");
    EXPECT_EQ(json_of(call("card_dismissed", R"({"atMs":0,"trigger":"assist","extra":[1]})")), "null");
    EXPECT_EQ(reached, (std::vector<std::string>{"catch_up 3", "card_feedback 18446744073709551615 no",
                                                 "card_dismissed 2"}));
}

TEST_F(DispatcherTest, AnOptionalRecordMayBeNullOrAbsentButAPresentOneIsChecked) {
    std::vector<std::optional<mascot::Spot>> spots;
    bodies.set<app::MascotShow>([&](const app::MascotShow::Args& args) -> Result<void> {
        spots.push_back(args.spot);
        return {};
    });
    EXPECT_EQ(json_of(call("mascot_show", R"({"anchor":"top","spot":null})")), "null");
    EXPECT_EQ(json_of(call("mascot_show", R"({"anchor":"notch"})")), "null");
    EXPECT_EQ(json_of(call("mascot_show", R"({"anchor":"top","spot":{"look":"pill","at":0.25}})")), "null");
    EXPECT_EQ(
        error_of(call("mascot_show", R"({"anchor":"top","spot":7})")),
        "invalid argument `spot` of command `mascot_show`: invalid type: integer `7`, expected struct Spot");
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_FALSE(spots[0]);
    EXPECT_FALSE(spots[1]);
    ASSERT_TRUE(spots[2]);
    EXPECT_EQ(spots[2]->look, mascot::Look::pill);
    EXPECT_EQ(spots[2]->at, 0.25);
}

TEST_F(DispatcherTest, APanelSizeLeftOutReadsAsNullButAPresentOneIsChecked) {
    std::vector<std::string> sizes;
    auto code = [](const mascot::PageSize& size) { return std::to_string(size.code); };
    bodies.set<app::PanelOpen>([&](const app::PanelOpen::Args& args) -> Result<void> {
        sizes.push_back("open " + code(args.size));
        return {};
    });
    bodies.set<app::PanelFit>([&](const app::PanelFit::Args& args) -> Result<void> {
        sizes.push_back("fit " + std::to_string(static_cast<int>(args.body)) + " " + code(args.size));
        return {};
    });
    EXPECT_EQ(json_of(call("panel_open")), "null");
    EXPECT_EQ(json_of(call("panel_open", R"({"big":true})")), "null");
    EXPECT_EQ(json_of(call("panel_fit", R"({"body":200})")), "null");
    EXPECT_EQ(json_of(call("panel_fit", R"({"body":200,"big":null})")), "null");
    EXPECT_EQ(json_of(call("panel_fit", R"({"body":200,"big":"wide"})")), "null");
    EXPECT_EQ(
        error_of(call("panel_open", R"({"big":"huge"})")),
        "invalid argument `big` of command `panel_open`: data did not match any variant of untagged enum "
        "PageSize");
    EXPECT_EQ(error_of(call("panel_fit", "{}")),
              "invalid argument `body` of command `panel_fit`: missing key `body` for command `panel_fit`");
    EXPECT_EQ(sizes, (std::vector<std::string>{"open 0", "open 1", "fit 200 0", "fit 200 0", "fit 200 2"}));
}

TEST_F(DispatcherTest, AnswersValuesAsJsonAndAMissingBodyWithItsOwnText) {
    bodies.set<app::SecureGet>([](const app::SecureGet::Args& args) -> Result<std::optional<std::string>> {
        if (args.key == "tv.none") {
            return std::nullopt;
        }
        return "say \"hi\"";
    });
    bodies.set<app::KeysTry>([](const app::KeysTry::Args&) -> Result<bool> { return false; });
    bodies.set<app::RequestSystemAudio>([] { return std::string("unsupported"); });
    EXPECT_EQ(json_of(call("secure_get", R"({"key":"tv.x"})")), R"("say \"hi\"")");
    EXPECT_EQ(json_of(call("secure_get", R"({"key":"tv.none"})")), "null");
    EXPECT_EQ(json_of(call("keys_try", R"({"chord":"Mod+KeyK"})")), "false");
    EXPECT_EQ(json_of(call("request_system_audio")), R"("unsupported")");
    std::optional<std::string> browser = "Firefox \"Nightly\"";
    bodies.set<app::BrowserName>([&browser] { return browser; });
    EXPECT_EQ(json_of(call("browser_name")), R"("Firefox \"Nightly\"")");
    browser.reset();
    EXPECT_EQ(json_of(call("browser_name")), "null");
    // Arguments are read before the missing body is noticed.
    EXPECT_EQ(error_of(call("pin_professor", "{}")),
              "invalid argument `segmentId` of command `pin_professor`: missing key `segmentId` for command "
              "`pin_professor`");
    EXPECT_EQ(error_of(call("pin_professor", R"({"segmentId":"s1"})")),
              "`pin_professor` is not available in this build");
    EXPECT_EQ(error_of(call("catch_up", "[]")),
              "invalid arguments of command `catch_up`: not a JSON object of arguments");
    // Arguments that cannot be read say why, in the page's terms.
    EXPECT_EQ(error_of(call("catch_up", std::string(128, '[') + std::string(128, ']'))),
              "invalid arguments of command `catch_up`: the arguments are nested more than 127 levels deep");
    EXPECT_EQ(
        error_of(call("catch_up", R"({"windowMin":"\ud800"})")),
        "invalid arguments of command `catch_up`: a text in the arguments holds a lone UTF-16 surrogate");
}

TEST_F(DispatcherTest, ATaskCommandAnswersOnlyWhenItsTaskRuns) {
    bodies.set<app::CaptureStart>(
        [](const app::CaptureStart::Args&) -> Result<void> { return fail("already recording"); });
    auto answer = std::make_shared<std::optional<shell::Answer>>();
    shell::Invoke invoke{"capture_start",
                         R"({"options":["room","default","ws://h/v1/session","t","l","s",null]})", "main",
                         shell::Resolver([answer](shell::Answer a) { *answer = std::move(a); })};
    Dispatcher dispatcher(app, bodies,
                          [this](std::function<void()> work) { tasks.push_back(std::move(work)); });
    ASSERT_TRUE(dispatcher.dispatch(invoke));
    EXPECT_FALSE(answer->has_value());
    ASSERT_EQ(tasks.size(), 1u);
    tasks.front()();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(std::get<shell::Rejected>(**answer).text, "already recording");
}

TEST_F(DispatcherTest, MainShowAndHideActOnTheMainWindow) {
    EXPECT_EQ(error_of(call("main_show")), "no main window");
    shell::WindowOptions main;
    main.label = "main";
    main.visible = false;
    (void)app.create_window(main);
    EXPECT_EQ(json_of(call("main_show")), "null");
    EXPECT_TRUE(app.window_double("main")->visible);
    app.window_double("main")->fail("hide", "hide refused");
    EXPECT_EQ(error_of(call("main_hide")), "hide refused");
}

// The keychain may wait on a prompt for as long as the student leaves it: its commands never run on the
// thread that dispatches, keep their order, and hold up no other queue.
TEST_F(DispatcherTest, KeychainCommandsRunInOrderOnTheirOwnQueue) {
    std::vector<std::string> ran;
    bodies.set<app::SecureSet>([&](const app::SecureSet::Args& args) -> Result<void> {
        ran.push_back("set " + args.key);
        return {};
    });
    bodies.set<app::SecureGet>([&](const app::SecureGet::Args& args) -> Result<std::optional<std::string>> {
        ran.push_back("get " + args.key);
        return std::nullopt;
    });
    bodies.set<app::LoginItemGet>([&]() -> Result<bool> {
        ran.push_back("login_item_get");
        return false;
    });
    Dispatcher dispatcher(app, bodies,
                          [this](std::function<void()> work) { tasks.push_back(std::move(work)); });
    std::vector<std::optional<shell::Answer>> answers(3);
    auto invoke = [&](const char* command, const char* args, std::size_t slot) {
        shell::Invoke sent{command, args, "main", shell::Resolver([&answers, slot](shell::Answer a) {
                               answers[slot] = std::move(a);
                           })};
        EXPECT_TRUE(dispatcher.dispatch(sent));
    };
    invoke("secure_set", R"({"key":"tv.a","value":"v"})", 0);
    invoke("secure_get", R"({"key":"tv.a"})", 1);
    invoke("login_item_get", "{}", 2);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(answers[0] || answers[1] || answers[2]);
    ASSERT_EQ(tasks.size(), 2u);  // one drain per queue
    tasks.back()();               // the login item's queue, while the keychain's waits
    EXPECT_EQ(ran, (std::vector<std::string>{"login_item_get"}));
    EXPECT_TRUE(answers[2].has_value());
    tasks.front()();
    EXPECT_EQ(ran, (std::vector<std::string>{"login_item_get", "set tv.a", "get tv.a"}));
    EXPECT_TRUE(answers[0] && answers[1]);
}

}  // namespace
}  // namespace tarvik::commands

#include "desktop/commands/main_window.hpp"

#include <gtest/gtest.h>

#include "platform/shell/shell_double.hpp"

namespace tarvik::commands {
namespace {

std::shared_ptr<shell::WindowDouble> make_window(shell::ShellDouble& app, const char* label) {
    shell::WindowOptions options;
    options.label = label;
    options.visible = false;
    (void)app.create_window(options);
    return app.window_double(label);
}

TEST(MainWindow, ShowUnminimisesShowsAndFocusesAndStopsAtTheFirstFailure) {
    struct Case {
        bool minimized;
        const char* failing;  // nullptr: nothing fails
        std::vector<std::string> calls;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {false, nullptr, {"is_minimized", "show", "focus"}, ""},
             {true, nullptr, {"is_minimized", "unminimize", "show", "focus"}, ""},
             {true, "is_minimized", {"is_minimized"}, "cannot ask"},
             {true, "unminimize", {"is_minimized", "unminimize"}, "cannot ask"},
             {false, "show", {"is_minimized", "show"}, "cannot ask"},
             {false, "focus", {"is_minimized", "show", "focus"}, "cannot ask"},
         }) {
        shell::ShellDouble app;
        auto main = make_window(app, "main");
        main->minimized = c.minimized;
        if (c.failing) {
            main->fail(c.failing, "cannot ask");
        }
        auto shown = show_main_window(app);
        EXPECT_EQ(main->calls, c.calls) << (c.failing ? c.failing : "none");
        EXPECT_EQ(shown ? "" : shown.error(), c.error);
    }
}

TEST(MainWindow, HideAndShowNeedTheMainWindow) {
    shell::ShellDouble app;
    auto mascot = make_window(app, "mascot");
    EXPECT_EQ(show_main_window(app).error(), "no main window");
    EXPECT_EQ(hide_main_window(app).error(), "no main window");
    EXPECT_TRUE(mascot->calls.empty());

    auto main = make_window(app, "main");
    main->visible = true;
    ASSERT_TRUE(hide_main_window(app));
    EXPECT_FALSE(main->visible);
    main->fail("hide", "hide refused");
    EXPECT_EQ(hide_main_window(app).error(), "hide refused");
}

TEST(MainWindow, ClosingTheMainWindowHidesItAndLeavesOtherWindowsAlone) {
    shell::ShellDouble app;
    auto main = make_window(app, "main");
    auto mascot = make_window(app, "mascot");
    main->visible = mascot->visible = true;

    shell::WindowEvent close_main;
    on_main_window_event(*main, close_main);
    EXPECT_TRUE(close_main.close_prevented);
    EXPECT_FALSE(main->visible);

    main->visible = true;
    main->fail("hide", "hide refused");
    shell::WindowEvent close_again;
    on_main_window_event(*main, close_again);
    EXPECT_TRUE(close_again.close_prevented);  // the window survives even when hiding fails

    shell::WindowEvent close_mascot;
    on_main_window_event(*mascot, close_mascot);
    EXPECT_FALSE(close_mascot.close_prevented);
    EXPECT_TRUE(mascot->calls.empty());
}

TEST(MainWindow, ASecondStartBringsTheMinimisedWindowForward) {
    shell::ShellDouble app;
    auto main = make_window(app, "main");
    main->minimized = true;
    on_second_instance(app);
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(main->minimized);
    EXPECT_TRUE(main->focused);
}

}  // namespace
}  // namespace tarvik::commands

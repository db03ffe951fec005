#include "desktop/deep_links.hpp"

#include <gtest/gtest.h>

#include "platform/shell/shell_double.hpp"

namespace tarvik::desktop {
namespace {

class DeepLinks : public ::testing::Test {
  protected:
    DeepLinks() {
        shell::WindowOptions main;
        main.label = "main";
        main.visible = false;
        (void)app.create_window(main);
        register_deep_link_listener(app);
    }
    shell::ShellDouble app;
};

TEST_F(DeepLinks, ForwardsProgramLinksInOrderAndDropsOthers) {
    app.window_double("main")->minimized = true;
    app.open_urls(
        {"TARVIK://auth/callback?code=A", "https://example.com/", "tarvik:no-slashes", "tarvik://lms/done"});
    EXPECT_EQ(app.events(), (std::vector<shell::EmittedEvent>{
                                {"main", "link://opened", R"("tarvik://auth/callback?code=A")"},
                                {"main", "link://opened", R"("tarvik://lms/done")"},
                            }));
    auto main = app.window_double("main");
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(main->minimized);
    EXPECT_TRUE(main->focused);
}

TEST_F(DeepLinks, DropsATextThatIsNoURLAndKeepsTheOthersOfItsBatch) {
    app.open_urls({"not a url", "tarvik://auth/callback", "http://[bad"});
    EXPECT_EQ(app.events(), (std::vector<shell::EmittedEvent>{
                                {"main", "link://opened", R"("tarvik://auth/callback")"},
                            }));
}

TEST_F(DeepLinks, EmitsEvenWhenTheWindowCannotBeShown) {
    app.window_double("main")->fail("show", "cannot show");
    app.open_urls({"tarvik://auth/callback"});
    EXPECT_EQ(app.events().size(), 1u);
}

}  // namespace
}  // namespace tarvik::desktop

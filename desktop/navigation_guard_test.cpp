#include "desktop/navigation_guard.hpp"

#include <gtest/gtest.h>

namespace tarvik::desktop {
namespace {

TEST(NavigationGuard, LoadsOnlyTheAssetOriginAndABlankPage) {
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const Case& c : {
             Case{"tarvik://localhost/index.html", true},
             Case{"tarvik://localhost/", true},
             Case{"TARVIK://LOCALHOST/mascot.html?x#y", true},
             Case{"about:blank", true},
             Case{"about:srcdoc", false},
             Case{"about:blank?x", false},
             Case{"https://example.com/", false},
             Case{"http://localhost:1420/", false},
             // The asset origin is the custom scheme only: no http origin on this machine is ours.
             Case{"http://tarvik.localhost/index.html", false},
             Case{"https://tarvik.localhost/", false},
             Case{"tarvik://auth/callback?code=1", false},
             Case{"tarvik://localhost.evil.example/", false},
             Case{"file:///etc/passwd", false},
             Case{"data:text/html,<p>x</p>", false},
             Case{"blob:tarvik://localhost/0b7c", false},
             Case{"javascript:alert(1)", false},
         }) {
        auto url = parse_url(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(allow_navigation(*url, "tarvik"), c.allowed) << c.url;
    }
}

}  // namespace
}  // namespace tarvik::desktop

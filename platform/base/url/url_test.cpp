#include "platform/base/url/url.hpp"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(ParseUrl, LowersSchemeAndHostAndKeepsTheRest) {
    auto url = parse_url("TARVIK://Auth/Callback?Code=X");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "tarvik");
    EXPECT_EQ(url->host, "auth");
    EXPECT_EQ(url->text, "tarvik://auth/Callback?Code=X");

    auto blank = parse_url("about:blank");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->scheme, "about");
    EXPECT_FALSE(blank->host);
    EXPECT_EQ(blank->text, "about:blank");

    EXPECT_FALSE(parse_url("not a url"));
    EXPECT_FALSE(parse_url(""));
}

TEST(ParseUrl, SplitsTheAuthorityAndTheTarget) {
    auto url = parse_url("WSS://user:pw@Example.ORG:8443/a/b?c=d#e");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "example.org");
    EXPECT_EQ(url->port, "8443");
    EXPECT_EQ(url->host_and_port, "Example.ORG:8443");
    EXPECT_EQ(url->target, "/a/b?c=d");
    EXPECT_EQ(url->target_as_written, "/a/b?c=d");

    auto literal = parse_url("ws://[::1]?s");
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->host, "::1");
    EXPECT_FALSE(literal->port);
    EXPECT_EQ(literal->host_and_port, "[::1]");
    EXPECT_EQ(literal->target, "/?s");
    EXPECT_EQ(literal->target_as_written, "/?s");

    // The target as written keeps what the escaped one escapes, and the escapes already there.
    auto raw = parse_url("ws://h/p%20q?a=x|y&b={1}&c=\xc3\xa9#f");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->target, "/p%20q?a=x%7Cy&b=%7B1%7D&c=%C3%A9");
    EXPECT_EQ(raw->target_as_written, "/p%20q?a=x|y&b={1}&c=\xc3\xa9");

    // What browsers leave unescaped is taken, escaped; white space and controls are not.
    auto lenient = parse_url("data:text/html,<p>|\xc3\xa9</p>");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->text, "data:text/html,%3Cp%3E%7C%C3%A9%3C/p%3E");

    for (const char* bad :
         {"http://h:65536/", "http://h:123456/", "https://exa mple.com/", "https://h/\n", "//example.com/",
          "http://h/%zz", "http://h/?q=%", "http://h/?q=%4", "http://h/%G0"}) {
        EXPECT_FALSE(parse_url(bad)) << bad;
    }
}

TEST(ResolveUrl, FollowsLocationsAsABrowserWould) {
    struct Case {
        const char* base;
        const char* reference;
        const char* resolved;
    };
    const Case cases[] = {
        {"https://a.test/dir/file?q", "other", "https://a.test/dir/other"},
        {"https://a.test/dir/file", "/root?x=1", "https://a.test/root?x=1"},
        {"https://a.test/dir/", "../up", "https://a.test/up"},
        {"https://a.test/dir/", "//b.test/p", "https://b.test/p"},
        {"https://a.test/dir/", "https://c.test/", "https://c.test/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_url(c.base, c.reference), c.resolved) << c.reference;
    }
    EXPECT_FALSE(resolve_url("not absolute", "x"));
    EXPECT_FALSE(resolve_url("https://a.test/", "a b"));
}

}  // namespace
}  // namespace tarvik

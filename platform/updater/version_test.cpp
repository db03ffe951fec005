#include "platform/updater/version.hpp"

#include <gtest/gtest.h>

#include "platform/updater/updater.hpp"

namespace tarvik::platform {
namespace {

TEST(SemanticVersion, OrdersByPrecedence) {
    // Each version is lower than the next one.
    const char* ascending[] = {"0.1.9",         "0.1.33-alpha",   "0.1.33-alpha.1", "0.1.33-alpha.beta",
                               "0.1.33-beta.2", "0.1.33-beta.11", "0.1.33-rc.1",    "0.1.33",
                               "0.1.34",        "0.2.0",          "1.0.0",          "10.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto lower = parse_semantic_version(ascending[i]);
        const auto higher = parse_semantic_version(ascending[i + 1]);
        ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
        EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(*higher, *lower);
    }
    EXPECT_EQ(parse_semantic_version("0.1.33+build.7").value(), parse_semantic_version("0.1.33").value());
    const auto version = parse_semantic_version("0.1.33").value();
    EXPECT_EQ(version.major, 0u);
    EXPECT_EQ(version.minor, 1u);
    EXPECT_EQ(version.patch, 33u);
}

TEST(SemanticVersion, RefusesWhatBreaksTheGrammar) {
    for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.03", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                            "1.2.3+", "v1.2.3", " 1.2.3", "1.2.x", "1.2.-3", "99999999999999999999.0.0"}) {
        const auto parsed = parse_semantic_version(bad);
        ASSERT_FALSE(parsed) << bad;
        EXPECT_EQ(parsed.error(), std::string("not a semantic version: ") + bad);
    }
}

TEST(SignedVersion, ReadsTheVersionAfterThePackageName) {
    const std::pair<const char*, const char*> cases[] = {
        {"tarvik-desktop 0.1.34", "0.1.34"},
        {"tarvik-desktop 1.0.0-rc.1 built 2026-12-17", "1.0.0-rc.1"},
        {"tarvik-desktop  0.1.34", nullptr},
        {"tarvik-desktop0.1.34", nullptr},
        {"tarvik-desktop-beta 0.1.34", nullptr},
        {"other 0.1.34", nullptr},
        {"tarvik-desktop 0.1", nullptr},
        {"timestamp:1765972800\tfile:tarvik-desktop\thashed", nullptr},
    };
    for (const auto& [comment, expected] : cases) {
        const auto version = signed_version(comment);
        if (expected == nullptr) {
            EXPECT_FALSE(version) << comment;
        } else {
            ASSERT_TRUE(version) << comment;
            EXPECT_EQ(*version, *parse_semantic_version(expected)) << comment;
        }
    }
}

}  // namespace
}  // namespace tarvik::platform

/*
 * Checks how update manifests and the updater configuration are read from JSON text, by comparing
 * the values that come out and the exact error texts of refused input. The manifest tests leave
 * the platform argument at its default, so the linux-x86_64 entry is the one that counts. The
 * configuration test calls read_updater_config on its own. The inputs are written inline and the
 * tests share no state.
 */
#include "platform/updater/manifest.hpp"
#include "platform/updater/updater.hpp"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

TEST(UpdateManifest, ReadsThePackageOfThisPlatform) {
    // Another platform's package comes first and an unknown key holds an array, so taking the
    // first package or refusing unknown keys would fail the test.
    const auto manifest = parse_update_manifest(R"({
        "version": "0.1.34", "notes": "Faster start", "pub_date": "2026-12-17T12:00:00Z", "extra": [1],
        "platforms": {
          "darwin-x86_64": {"url": "https://example.com/mac", "signature": "bWFj"},
          "linux-x86_64": {"url": "https://example.com/linux", "signature": "bGludXg="}
        }})");
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->version_text, "0.1.34");
    EXPECT_EQ(manifest->notes, "Faster start");
    EXPECT_EQ(manifest->pub_date, "2026-12-17T12:00:00Z");
    EXPECT_EQ(manifest->package_url, "https://example.com/linux");
    EXPECT_EQ(manifest->signature, "bGludXg=");
}

TEST(UpdateManifest, RefusesAManifestThatDoesNotValidate) {
    const std::string prefix = "the update manifest is not valid: ";
    // A complete platforms map for the cases about the version, so that nothing but the version
    // field can cause their refusal.
    const std::string package = R"({"linux-x86_64": {"url": "https://example.com/p", "signature": "c2ln"}})";
    struct Case {
        std::string text;
        std::string reason;
    };
    // Reasons are compared whole, so a change in the JSON reader's wording breaks these cases too.
    // The last case repeats the version field: neither 0.1.34 nor 9.9.9 may win, the manifest is
    // refused.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[]", "expected an object"},
        {R"({"platforms": )" + package + "}", "missing field `version`"},
        {R"({"version": 34, "platforms": )" + package + "}", "invalid type: integer `34`, expected a string"},
        {R"({"version": "0.1", "platforms": )" + package + "}", "not a semantic version: 0.1"},
        {R"({"version": "0.1.34"})", "missing field `platforms`"},
        {R"({"version": "0.1.34", "platforms": []})", "`platforms` is not a map"},
        {R"({"version": "0.1.34", "platforms": {"darwin-x86_64": {"url": "https://x", "signature": "c2ln"}}})",
         "no package for linux-x86_64"},
        {R"({"version": "0.1.34", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
         "missing field `signature`"},
        {R"({"version": "0.1.34", "platforms": {"linux-x86_64": {"url": "http://x", "signature": "c2ln"}}})",
         "the package address is not https: http://x"},
        {R"({"version": "0.1.34", "platforms": {"linux-x86_64": {"url": "https://x", "signature": ""}}})",
         "the package has no signature"},
        {R"({"version": "0.1.34", "version": "9.9.9", "platforms": )" + package + "}",
         "duplicate field `version`"},
    };
    for (const Case& c : cases) {
        const auto manifest = parse_update_manifest(c.text);
        // Stops at a manifest that was accepted, because the checks below read its error.
        ASSERT_FALSE(manifest) << c.text;
        EXPECT_EQ(manifest.error().substr(0, prefix.size()), prefix);
        EXPECT_EQ(manifest.error().substr(prefix.size()), c.reason) << c.text;
    }
}

TEST(UpdaterConfig, ReadsTheFirstEndpointAndTheKey) {
    const auto settings =
        read_updater_config(R"({"endpoints": ["https://a/latest.json", "https://b"], "pubkey": "a2V5"})");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->manifest_url, "https://a/latest.json");
    EXPECT_EQ(settings->public_key_base64, "a2V5");
    // An endpoint list that is present but empty passes the field checks and gets its own message,
    // unlike the missing key below.
    EXPECT_EQ(read_updater_config(R"({"endpoints": [], "pubkey": "a2V5"})").error(),
              "the updater configuration names no endpoint");
    EXPECT_EQ(read_updater_config(R"({"endpoints": ["https://a"]})").error(),
              "the updater configuration is not valid: missing field `pubkey`");
}

}  // namespace
}  // namespace tarvik::platform

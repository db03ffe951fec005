#pragma once

#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"
#include "platform/updater/version.hpp"

namespace tarvik::platform {

// The package key of this build in an update manifest's "platforms" map.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

// The update manifest served at the updater's endpoint:
//   {"version": "0.1.34", "notes": "...", "pub_date": "2026-12-17T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of the .minisig file>"}}}
// "notes" and "pub_date" may be absent; other platforms and unknown keys are ignored.
struct UpdateManifest {
    std::string version_text;
    SemanticVersion version;
    std::string notes;
    std::string pub_date;
    std::string package_url;
    std::string signature;
};

// Errors read "the update manifest is not valid: " and the reason (the JSON reader's text, a missing or
// mistyped field, a version that is not semantic, no package for the platform, a package address that is not
// https).
Result<UpdateManifest> parse_update_manifest(std::string_view text,
                                             std::string_view platform = kUpdatePlatform);

}  // namespace tarvik::platform

#pragma once
// The fixed configuration the program hands the shell: identity, the configured window, the content security
// policy, plug-in settings, the command allow-list and the embedded assets. Every value is a build-time
// constant.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/context/allow_list.hpp"
#include "desktop/context/asset_table.hpp"
#include "platform/base/result/result.hpp"
#include "platform/shell/window.hpp"

namespace tarvik::context {

// The program's version text. It is defined alone in its own source file so that it sits once in the
// read-only data: a package of the next version differs from this build only there.
extern const char kProgramVersion[];

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    bool operator==(const SemanticVersion&) const = default;
};

struct Identity {
    std::string product_name;  // also the main window's title and the shell's application name
    std::string version;
    SemanticVersion semantic_version;
    std::string identifier;  // the single-instance name and the credential store's service name
};

struct PackageInfo {
    std::string product_name;
    std::string version;
    std::string description;
    std::string package_name;
};

struct AppContext {
    Identity identity;
    std::vector<shell::WindowOptions> windows;  // only `main`; `mascot` and `freeze` are made at run time
    std::string content_security_policy;
    std::map<std::string, std::string> plugin_config;  // plug-in name -> its settings as JSON text
    PackageInfo package;
    std::vector<std::uint8_t> icon_rgba;  // 32 x 32 RGBA
    CommandAllowList allow_list;
    std::shared_ptr<const AssetTable> assets;
};

inline constexpr int kIconSide = 32;

// Fills the context around `assets`. Cannot fail.
AppContext build_context(AssetTable assets);

// Builds the context on a thread with an 8 MiB stack and waits for it. Fails when the thread cannot be
// started
// ("unable to create thread with 8MiB stack: " and the system's error), cannot be joined, or ends without a
// context ("the generated context panicked during its creation").
Result<AppContext> build_context_on_thread(AssetTable assets);

}  // namespace tarvik::context

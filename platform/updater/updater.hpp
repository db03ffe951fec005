#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ssl/context.hpp>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// A newer version found in the update manifest.
struct UpdateOffer {
    std::string version;
    std::string current_version;
    std::string date;
    std::string notes;
    std::string package_url;
    std::string signature;  // Base64 of the package's minisign signature file
};

// A downloaded package whose signature has been checked.
struct VerifiedPackage {
    std::string version;
    std::string bytes;
};

// The program's self-update. Every call blocks (network and disk) and may be made from any thread; calls are
// independent of each other and keep no state.
class Updater {
  public:
    virtual ~Updater() = default;

    // Reads the manifest; an offer when it names a version newer than the running one, else std::nullopt.
    virtual Result<std::optional<UpdateOffer>> check() = 0;
    // Fetches the offer's package and checks its signature against the configured key.
    virtual Result<VerifiedPackage> download(const UpdateOffer& offer) = 0;
    // Replaces the installed program with the package in one step: a crash leaves the old or the new program,
    // never a mix.
    virtual Result<void> install(const VerifiedPackage& package) = 0;
};

struct UpdaterSettings {
    std::string manifest_url;       // the configured https endpoint
    std::string public_key_base64;  // Base64 of the minisign public-key file
    std::string running_version;
    std::filesystem::path installed_program;  // the file a package replaces
};

// The endpoint and key of the updater's plug-in configuration, {"endpoints": [https address, ...], "pubkey":
// text}: the first endpoint is the manifest's address. The other fields of the settings stay empty.
Result<UpdaterSettings> read_updater_config(std::string_view config_json);

// Writes bytes to a new file beside path and renames it over path (mode 0755), so readers see the old file or
// the whole new one.
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarvik::platform

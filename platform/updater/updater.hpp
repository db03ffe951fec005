#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ssl/context.hpp>

#include "platform/base/result/result.hpp"
#include "platform/updater/version.hpp"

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

// A file that is removed when the last owner lets go of it, unless it was renamed away (installed) first.
class PackageFile {
  public:
    explicit PackageFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A downloaded package whose signature and signed version have been checked: a file in the installed
// program's folder (so that installing it is one rename), or no file in a double.
struct VerifiedPackage {
    std::string version;
    std::shared_ptr<const PackageFile> file;
};

// What the trusted comment of a package's minisign signature must say, so that the signature covers the
// version as well as the bytes: the package name, one space and the version exactly as the manifest offers
// it, optionally followed by one space and any text, e.g.
//     minisign -S -s KEY -m tarvik-desktop -t "tarvik-desktop 0.1.34"
//     minisign -S -s KEY -m tarvik-desktop -t "tarvik-desktop 0.1.34 built 2026-12-17"
// A package is refused when its signed version is not the version offered or is not newer than the running
// one, so that whoever controls the manifest cannot offer an older, validly signed package as a newer one.
inline constexpr std::string_view kSignedPackageName = "tarvik-desktop";

// The version a trusted comment names, or an error when it is not of the form above.
Result<SemanticVersion> signed_version(std::string_view trusted_comment);

// The program's self-update. Every call blocks (network and disk) and may be made from any thread; calls are
// independent of each other and keep no state.
class Updater {
  public:
    virtual ~Updater() = default;

    // Reads the manifest; an offer when it names a version newer than the running one, else std::nullopt.
    virtual Result<std::optional<UpdateOffer>> check() = 0;
    // Fetches the offer's package into a file beside the installed program, checks its signature against the
    // configured key and the version that signature names (see kSignedPackageName).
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

// Renames a file of the same folder over path (made mode 0755 and synchronised first), so readers see the old
// file or the whole new one.
Result<void> replace_file_atomically(const std::filesystem::path& path,
                                     const std::filesystem::path& new_file);

}  // namespace tarvik::platform

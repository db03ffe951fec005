/*
 * Carries out the self-update over HTTPS: it fetches the manifest, downloads the offered package
 * beside the installed program, verifies it and renames it into place. The running version and the
 * key are parsed once when the updater is made, so a bad setting fails there and not in a later
 * step. A package passes from download to install as a shared PackageFile, whose destructor
 * removes whatever was not installed. The updater's methods do not change its members, so calls do
 * not depend on each other.
 */
#include "platform/updater/updater_https.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/record.hpp"
#include "platform/updater/https_get.hpp"
#include "platform/updater/manifest.hpp"
#include "platform/updater/minisign.hpp"

namespace tarvik::platform {
namespace {

// A manifest is a few kilobytes; a package is the program itself.
constexpr HttpsGetLimits kManifestLimits{1 << 20, std::chrono::seconds(30)};
// 512u << 20 is 536,870,912 bytes, or 512 MiB, and the time allowed is ten minutes.
constexpr HttpsGetLimits kPackageLimits{512u << 20, std::chrono::seconds(600)};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;
};

// Both fields are required, so a configuration lacking either one is refused by read_record.
constexpr std::array kConfigFields = {
    json::field<&UpdaterConfig::endpoints, json::read_list<json::read_string>>("endpoints",
                                                                               json::Presence::required),
    json::field<&UpdaterConfig::pubkey, json::read_string>("pubkey", json::Presence::required),
};

std::string errno_text(int error_number) {
    return std::generic_category().message(error_number);
}

// The version word of a trusted comment "<name> <version>[ <anything>]"; empty when the name does not match.
std::string_view version_text(std::string_view trusted_comment) {
    // Taking the character after the name with two substr calls also works when the comment ends
    // right after the name: the result is empty, not an exception. Requiring a space there keeps a
    // longer name that merely starts with this one from matching.
    if (!trusted_comment.starts_with(kSignedPackageName) ||
        trusted_comment.substr(kSignedPackageName.size()).substr(0, 1) != " ") {
        return {};
    }
    const std::string_view rest = trusted_comment.substr(kSignedPackageName.size() + 1);
    // From "tarvik-desktop 0.1.34 built 2026-12-17" this yields "0.1.34". Without a second space,
    // find gives npos and the whole rest is the version. Two spaces after the name yield an empty
    // word, which signed_version refuses.
    return rest.substr(0, rest.find(' '));
}

class HttpsUpdater final : public Updater {
  public:
    HttpsUpdater(UpdaterSettings settings, SemanticVersion running, MinisignPublicKey key,
                 std::shared_ptr<boost::asio::ssl::context> tls)
        : settings_(std::move(settings)), running_(std::move(running)), key_(key), tls_(std::move(tls)) {}

    Result<std::optional<UpdateOffer>> check() override {
        auto text = https_get(*tls_, settings_.manifest_url, kManifestLimits);
        if (!text) {
            return fail("could not fetch the update manifest: " + text.error());
        }
        auto manifest = parse_update_manifest(*text);
        if (!manifest) {
            return fail(std::move(manifest.error()));
        }
        // An equal or older version is a successful check without an offer, not an error.
        if (manifest->version <= running_) {
            return std::nullopt;
        }
        return UpdateOffer{manifest->version_text, settings_.running_version, manifest->pub_date,
                           manifest->notes,        manifest->package_url,     manifest->signature};
    }

    Result<VerifiedPackage> download(const UpdateOffer& offer) override {
        // The offer may come from any caller, not just from check(), so its version is parsed
        // again, before anything is fetched.
        auto offered = parse_semantic_version(offer.version);
        if (!offered) {
            return fail("the update was refused: " + offered.error());
        }
        // The temporary file sits in the installed program's folder because rename works only
        // within one file system. mkostemp replaces the six X characters in place, so pattern
        // holds the real name afterwards.
        std::string pattern = settings_.installed_program.string() + ".update-XXXXXX";
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return fail("could not download the update beside " + settings_.installed_program.string() +
                        ": " + errno_text(errno));
        }
        // Takes ownership as soon as the file exists, so that each refusal below also removes it.
        auto file = std::make_shared<const PackageFile>(pattern);
        auto fetched = https_get_to_file(*tls_, offer.package_url, kPackageLimits, fd);
        const int synced = fetched ? ::fsync(fd) : 0;
        // Saved before close, which may overwrite errno. The value is used only when fsync failed.
        const int sync_error = errno;
        ::close(fd);
        if (!fetched) {
            return fail("could not download the update: " + fetched.error());
        }
        if (synced != 0) {
            return fail("could not download the update: " + errno_text(sync_error));
        }
        // The signature is checked over the file on disk, which is opened again by its path. The
        // comment may be used for the version checks only once this has succeeded.
        auto comment = verify_minisign_file(key_, offer.signature, file->path());
        if (!comment) {
            return fail("the update was refused: " + comment.error());
        }
        auto version = signed_version(*comment);
        if (!version) {
            return fail("the update was refused: " + version.error());
        }
        // The signature vouches for one version. If the offer says 0.1.34 and the comment 0.1.32,
        // the package is an old one under a new label, however valid its signature.
        if (*version != *offered) {
            return fail("the update was refused: it is signed as version " +
                        std::string(version_text(*comment)) + ", not as the offered " + offer.version);
        }
        // check() already filters out such versions, but an offer from elsewhere reaches this
        // point. With 0.1.33 running, an offer correctly signed as 0.1.33 is refused here.
        if (*version <= running_) {
            return fail("the update was refused: its version " + offer.version +
                        " is not newer than the running " + settings_.running_version);
        }
        return VerifiedPackage{offer.version, std::move(file)};
    }

    Result<void> install(const VerifiedPackage& package) override {
        // A VerifiedPackage may carry no file, as those of the test double do.
        if (!package.file) {
            return fail("no downloaded package to install");
        }
        return replace_file_atomically(settings_.installed_program, package.file->path());
    }

  private:
    UpdaterSettings settings_;
    SemanticVersion running_;
    MinisignPublicKey key_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
};

}  // namespace

Result<UpdaterSettings> read_updater_config(std::string_view config_json) {
    auto value = json::read(config_json);
    if (!value) {
        return fail("the updater configuration is not valid: " + value.error());
    }
    auto config = json::read_record(std::move(*value), "the updater configuration", kConfigFields);
    if (!config) {
        return fail("the updater configuration is not valid: " + config.error());
    }
    // Must come before front(), which is undefined on an empty list.
    if (config->endpoints.empty()) {
        return fail("the updater configuration names no endpoint");
    }
    UpdaterSettings settings;
    settings.manifest_url = std::move(config->endpoints.front());
    settings.public_key_base64 = std::move(config->pubkey);
    return settings;
}

Result<std::unique_ptr<Updater>> make_https_updater(UpdaterSettings settings,
                                                    std::shared_ptr<boost::asio::ssl::context> tls) {
    auto running = parse_semantic_version(settings.running_version);
    if (!running) {
        return fail(std::move(running.error()));
    }
    auto key = parse_minisign_public_key(settings.public_key_base64);
    if (!key) {
        return fail(std::move(key.error()));
    }
    // The settings can be moved only now, as both parses above read from them.
    return std::make_unique<HttpsUpdater>(std::move(settings), std::move(*running), *key, std::move(tls));
}

PackageFile::~PackageFile() {
    ::unlink(path_.c_str());  // gone already once installed
}

Result<SemanticVersion> signed_version(std::string_view trusted_comment) {
    const std::string_view text = version_text(trusted_comment);
    // A placeholder error that stands when the comment has no version word. Its text is never
    // shown, since both kinds of failure get the message below.
    Result<SemanticVersion> version = fail("no version");
    if (!text.empty()) {
        version = parse_semantic_version(text);
    }
    if (!version) {
        return fail("its signature names no version (the trusted comment reads \"" +
                    std::string(trusted_comment) + "\")");
    }
    return version;
}

Result<void> replace_file_atomically(const std::filesystem::path& path,
                                     const std::filesystem::path& new_file) {
    int failure = 0;
    if (const int fd = ::open(new_file.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        failure = errno;
    } else {
        // mkostemp creates files that only their owner can read and write, so the program would
        // not be executable without the new mode. Syncing before the rename keeps a crash from
        // leaving the new name on incomplete contents.
        if (fchmod(fd, 0755) != 0 || fsync(fd) != 0) {
            failure = errno;
        }
        ::close(fd);
    }
    // Reached with failure still 0 only if the mode and the contents are settled; otherwise the
    // installed program stays untouched.
    if (failure == 0 && std::rename(new_file.c_str(), path.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        return fail("could not replace " + path.string() + ": " + errno_text(failure));
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        // The new file is already in place, so the outcome of this sync does not change the
        // answer.
        fsync(folder);
        ::close(folder);
    }
    return {};
}

}  // namespace tarvik::platform

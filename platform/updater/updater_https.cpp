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
constexpr HttpsGetLimits kPackageLimits{512u << 20, std::chrono::seconds(600)};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;
};

constexpr std::array kConfigFields = {
    json::field<&UpdaterConfig::endpoints, json::read_list<json::read_string>>("endpoints",
                                                                               json::Presence::required),
    json::field<&UpdaterConfig::pubkey, json::read_string>("pubkey", json::Presence::required),
};

std::string errno_text(int error_number) {
    return std::generic_category().message(error_number);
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
        if (manifest->version <= running_) {
            return std::nullopt;
        }
        return UpdateOffer{manifest->version_text, settings_.running_version, manifest->pub_date,
                           manifest->notes,        manifest->package_url,     manifest->signature};
    }

    Result<VerifiedPackage> download(const UpdateOffer& offer) override {
        auto bytes = https_get(*tls_, offer.package_url, kPackageLimits);
        if (!bytes) {
            return fail("could not download the update: " + bytes.error());
        }
        if (auto verified = verify_minisign(key_, offer.signature, *bytes); !verified) {
            return fail("the update was refused: " + verified.error());
        }
        return VerifiedPackage{offer.version, std::move(*bytes)};
    }

    Result<void> install(const VerifiedPackage& package) override {
        return replace_file_atomically(settings_.installed_program, package.bytes);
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
    return std::make_unique<HttpsUpdater>(std::move(settings), std::move(*running), *key, std::move(tls));
}

Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    std::string temporary = path.string() + ".update-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return fail("could not write beside " + path.string() + ": " + errno_text(errno));
    }
    int failure = 0;
    for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno != EINTR) {
            failure = errno;
        } else if (written > 0) {
            done += static_cast<std::size_t>(written);
        }
    }
    if (failure == 0 && (fchmod(fd, 0755) != 0 || fsync(fd) != 0)) {
        failure = errno;
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return fail("could not replace " + path.string() + ": " + errno_text(failure));
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        fsync(folder);
        ::close(folder);
    }
    return {};
}

}  // namespace tarvik::platform

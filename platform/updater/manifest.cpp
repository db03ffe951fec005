/*
 * Reads an update manifest from JSON and picks out the package for one platform. The top-level
 * record is read first, with its platforms kept as raw JSON; then the one matching entry is read
 * as a package and checked. The first problem ends the reading, and the public function puts a
 * common prefix before its message.
 */
#include "platform/updater/manifest.hpp"

#include <array>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/record.hpp"

namespace tarvik::platform {
namespace {

using json::Presence;

struct PackageEntry {
    std::string url;
    std::string signature;
};

struct ManifestFields {
    std::string version;
    std::string notes;
    std::string pub_date;
    json::Value platforms;
};

// Hands the value on unread, because the platform names are keys known only at run time and cannot
// be listed as fields.
Result<json::Value> read_any(json::Value&& value) {
    return std::move(value);
}

constexpr std::array kPackageFields = {
    json::field<&PackageEntry::url, json::read_string>("url", Presence::required),
    json::field<&PackageEntry::signature, json::read_string>("signature", Presence::required),
};

constexpr std::array kManifestFields = {
    json::field<&ManifestFields::version, json::read_string>("version", Presence::required),
    json::field<&ManifestFields::notes, json::read_string>("notes", Presence::optional),
    json::field<&ManifestFields::pub_date, json::read_string>("pub_date", Presence::optional),
    json::field<&ManifestFields::platforms, read_any>("platforms", Presence::required),
};

Result<UpdateManifest> read_manifest(std::string_view text, std::string_view platform) {
    auto value = json::read(text);
    if (!value) {
        return fail(std::move(value.error()));
    }
    if (!value->is<json::Object>()) {
        return fail("expected an object");
    }
    auto fields = json::read_record(std::move(*value), "the update manifest", kManifestFields);
    if (!fields) {
        return fail(std::move(fields.error()));
    }
    auto version = parse_semantic_version(fields->version);
    if (!version) {
        return fail(std::move(version.error()));
    }
    auto* platforms = fields->platforms.get_if<json::Object>();
    if (platforms == nullptr) {
        return fail("`platforms` is not a map");
    }
    json::Member* entry = nullptr;
    // The loop runs to the end even after a match, since a second entry with the same key would
    // leave it unclear which package is meant. Duplicates of other platforms go unnoticed.
    for (json::Member& member : *platforms) {
        if (member.key == platform) {
            if (entry != nullptr) {
                return fail("duplicate platform `" + std::string(platform) + "`");
            }
            entry = &member;
        }
    }
    if (entry == nullptr) {
        return fail("no package for " + std::string(platform));
    }
    // Only this entry is read as a package, so a malformed entry for another platform does not
    // spoil the manifest. The value is moved out of `fields`, and `entry` is not used again.
    auto package = json::read_record(std::move(entry->value), "a package", kPackageFields);
    if (!package) {
        return fail(std::move(package.error()));
    }
    if (!package->url.starts_with("https://")) {
        return fail("the package address is not https: " + package->url);
    }
    // Presence::required asks for the field to be there; an empty string has to be turned away
    // separately.
    if (package->signature.empty()) {
        return fail("the package has no signature");
    }
    // The version is kept both as its original text and in parsed form.
    return UpdateManifest{std::move(fields->version), std::move(*version),
                          std::move(fields->notes),   std::move(fields->pub_date),
                          std::move(package->url),    std::move(package->signature)};
}

}  // namespace

Result<UpdateManifest> parse_update_manifest(std::string_view text, std::string_view platform) {
    auto manifest = read_manifest(text, platform);
    if (!manifest) {
        return fail("the update manifest is not valid: " + manifest.error());
    }
    return manifest;
}

}  // namespace tarvik::platform

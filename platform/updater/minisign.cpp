#include "platform/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace tarvik::platform {
namespace {

constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Result<std::string> decode_base64(std::string_view text) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), "\r\n", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return fail("not Base64 text");
    }
    bytes.resize(length);
    return bytes;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_key_file) {
    const auto file = decode_base64(base64_key_file);
    const auto lines = file ? lines_of(*file) : std::vector<std::string_view>();
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
        return fail("the update key is not a minisign public key file");
    }
    const auto key_line = decode_base64(lines[1]);
    if (!key_line || key_line->size() != 42 || key_line->substr(0, 2) != "Ed") {
        return fail("the update key is not an Ed25519 minisign public key");
    }
    MinisignPublicKey key;
    std::copy_n(key_line->begin() + 2, 8, key.key_id.begin());
    std::copy_n(key_line->begin() + 10, 32, key.key.begin());
    return key;
}

Result<void> verify_minisign(const MinisignPublicKey& key, std::string_view base64_signature_file,
                             std::string_view data) {
    if (!sodium_ready()) {
        return fail("the signature library could not start");
    }
    const auto file = decode_base64(base64_signature_file);
    const auto lines = file ? lines_of(*file) : std::vector<std::string_view>();
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(kTrustedCommentPrefix)) {
        return fail("the package signature is not a minisign signature file");
    }
    const auto signature_line = decode_base64(lines[1]);
    const auto global_signature = decode_base64(lines[3]);
    if (!signature_line || signature_line->size() != 74 || !global_signature ||
        global_signature->size() != 64) {
        return fail("the package signature is malformed");
    }
    const std::string_view algorithm = std::string_view(*signature_line).substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED") {
        return fail("the package signature uses an unknown algorithm");
    }
    if (std::memcmp(key.key_id.data(), signature_line->data() + 2, key.key_id.size()) != 0) {
        return fail("the package was signed with another key");
    }
    const auto* signature = reinterpret_cast<const unsigned char*>(signature_line->data() + 10);

    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    const unsigned char* message = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t message_size = data.size();
    if (algorithm == "ED") {
        crypto_generichash(digest.data(), digest.size(), message, message_size, nullptr, 0);
        message = digest.data();
        message_size = digest.size();
    }
    if (crypto_sign_verify_detached(signature, message, message_size, key.key.data()) != 0) {
        return fail("the package signature does not match the package");
    }
    std::string signed_comment(reinterpret_cast<const char*>(signature), 64);
    signed_comment += lines[2].substr(kTrustedCommentPrefix.size());
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global_signature->data()),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), key.key.data()) != 0) {
        return fail("the package signature's trusted comment does not match");
    }
    return {};
}

}  // namespace tarvik::platform

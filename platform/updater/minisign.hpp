#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// An Ed25519 public key in minisign's format.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// Reads a public key given as the Base64 text of a whole minisign public-key file (its untrusted-comment
// line and its key line), the form the program's configuration carries.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_key_file);

// Checks a minisign signature file (given as the Base64 text of the whole file, as an update manifest carries
// it) over data: the key id must be the key's, the signature must hold over the data (over its BLAKE2b-512
// digest for prehashed "ED" signatures) and the global signature must hold over the signature and its trusted
// comment. Any failure refuses the data.
Result<void> verify_minisign(const MinisignPublicKey& key, std::string_view base64_signature_file,
                             std::string_view data);

}  // namespace tarvik::platform

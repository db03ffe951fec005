#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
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
// it) over the file at `path`: the key id must be the key's, the signature must hold over the file's bytes
// (over their BLAKE2b-512 digest for prehashed "ED" signatures, read in pieces; a legacy "Ed" signature maps
// the file) and the global signature must hold over the signature and its trusted comment. Answers the
// trusted comment, which the signer vouches for; any failure refuses the file.
Result<std::string> verify_minisign_file(const MinisignPublicKey& key, std::string_view base64_signature_file,
                                         const std::filesystem::path& path);

}  // namespace tarvik::platform

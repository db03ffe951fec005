/*
 * Reads minisign public keys and checks minisign signatures with libsodium. Key and signature
 * files arrive as Base64 of the whole file, so each is decoded, split into lines, and its key or
 * signature lines are decoded a second time. Verification first checks the format, algorithm and
 * key id, then the package's bytes, and last the global signature that covers the trusted comment.
 * The comment is handed back only after all of these hold, so a caller may rely on what it says.
 */
#include "platform/updater/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <string>
#include <vector>

namespace tarvik::platform {
namespace {

// The trailing space belongs to the prefix. The global signature covers only the text after it, so
// a change here would alter the bytes being checked.
constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

bool sodium_ready() {
    // The static makes the initialisation run once, even with several threads calling. sodium_init
    // answers 1 when the library is already initialised, which counts as ready; only a negative
    // result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Result<std::string> decode_base64(std::string_view text) {
    // Base64 never decodes to more bytes than it has characters, so this size is enough. For
    // example, the 8 characters "bGludXg=" need 5 bytes, and the string is cut to that length
    // afterwards.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    // Line breaks within the text are skipped. With no end pointer passed, libsodium reports an
    // error when characters are left over, so text with a decodable start and a bad tail is
    // refused.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), "\r\n", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return fail("not Base64 text");
    }
    bytes.resize(length);
    return bytes;
}

// Splits text into lines without their LF or CRLF endings: "a\r\nb\n" gives "a" and "b", with no
// empty line after the last break. The views point into text, so its owner must outlive them.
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

// A prehashed signature covers the BLAKE2b-512 digest of the file, which is read a piece at a time.
bool hashed_signature_matches(const MinisignPublicKey& key, const unsigned char* signature, int fd) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> piece(1 << 16);
    while (true) {
        // Reading starts at the descriptor's current offset, so the caller must pass a freshly
        // opened file for the digest to cover all of it. A read may return less than the 64 KiB
        // asked for; only the n bytes received are hashed.
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        // A signal interrupted the read before any data arrived, so it is tried again instead of
        // refusing the package.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        crypto_generichash_update(&state, piece.data(), static_cast<std::size_t>(n));
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return crypto_sign_verify_detached(signature, digest.data(), digest.size(), key.key.data()) == 0;
}

// A legacy signature covers the bytes themselves; the file is mapped, so its pages stay the page cache's.
bool whole_signature_matches(const MinisignPublicKey& key, const unsigned char* signature, int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file is checked as an empty message without a
    // mapping.
    if (size == 0) {
        return crypto_sign_verify_detached(signature, nullptr, 0, key.key.data()) == 0;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    const bool matches = crypto_sign_verify_detached(signature, static_cast<const unsigned char*>(mapped),
                                                     size, key.key.data()) == 0;
    ::munmap(mapped, size);
    return matches;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_key_file) {
    const auto file = decode_base64(base64_key_file);
    // A failed decoding becomes an empty list, so it is refused by the same check as a file with
    // too few lines. The views stay valid because file lives until the function returns.
    const auto lines = file ? lines_of(*file) : std::vector<std::string_view>();
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
        return fail("the update key is not a minisign public key file");
    }
    const auto key_line = decode_base64(lines[1]);
    // The 42 bytes are the 2-byte algorithm "Ed", the 8-byte key id and the 32-byte key, which
    // gives the offsets 2 and 10 used below.
    if (!key_line || key_line->size() != 42 || key_line->substr(0, 2) != "Ed") {
        return fail("the update key is not an Ed25519 minisign public key");
    }
    MinisignPublicKey key;
    std::copy_n(key_line->begin() + 2, 8, key.key_id.begin());
    std::copy_n(key_line->begin() + 10, 32, key.key.begin());
    return key;
}

Result<std::string> verify_minisign_file(const MinisignPublicKey& key, std::string_view base64_signature_file,
                                         const std::filesystem::path& path) {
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
    // The signature line holds 2 algorithm bytes, 8 key id bytes and a 64-byte signature, 74 in
    // all. The exact sizes must be established here, since the code below reads at fixed offsets.
    if (!signature_line || signature_line->size() != 74 || !global_signature ||
        global_signature->size() != 64) {
        return fail("the package signature is malformed");
    }
    const std::string_view algorithm = std::string_view(*signature_line).substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED") {
        return fail("the package signature uses an unknown algorithm");
    }
    // Comparing the ids before the file is opened gives a wrong key its own error, distinct from
    // that of a changed package.
    if (std::memcmp(key.key_id.data(), signature_line->data() + 2, key.key_id.size()) != 0) {
        return fail("the package was signed with another key");
    }
    const auto* signature = reinterpret_cast<const unsigned char*>(signature_line->data() + 10);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail("could not read the package: " + std::generic_category().message(errno));
    }
    bool matches = false;
    if (algorithm == "ED") {
        matches = hashed_signature_matches(key, signature, fd);
    } else {
        matches = whole_signature_matches(key, signature, fd);
    }
    ::close(fd);
    if (!matches) {
        return fail("the package signature does not match the package");
    }
    const std::string_view trusted_comment = lines[2].substr(kTrustedCommentPrefix.size());
    // The global signature covers the 64 raw signature bytes followed by the comment. With the
    // comment "tarvik-desktop 0.1.34" that is 64 + 21 = 85 bytes. This ties the comment to this
    // one package signature.
    std::string signed_comment(reinterpret_cast<const char*>(signature), 64);
    signed_comment += trusted_comment;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global_signature->data()),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), key.key.data()) != 0) {
        return fail("the package signature's trusted comment does not match");
    }
    // Copied into a string, because the view points into the decoded file that ends with this
    // function.
    return std::string(trusted_comment);
}

}  // namespace tarvik::platform

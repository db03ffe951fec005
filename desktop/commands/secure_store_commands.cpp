/*
 * Checks secure-store keys and carries text between the commands and a platform credential store.
 * Each of get, set and remove applies the key rule first and only then asks `store()` for the
 * backend, so a refused key never causes the store to be made. Backend errors are handed on as
 * they are, and get adds one check of its own, that the stored bytes are UTF-8.
 */
#include "desktop/commands/secure_store_commands.hpp"

#include <cstdint>

namespace tarvik::commands {
namespace {

constexpr std::size_t kMaxKeyBytes = 64;

// Bytes of 0x80 and above fail every comparison whether char is signed or not, so non-ASCII
// letters are refused in any locale.
bool is_key_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. NUL is a valid character.
bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t extra = 0;
        std::uint32_t min_code = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, min_code = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, min_code = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, min_code = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // `i` is below the size here, so the subtraction cannot wrap. A lone 0xC3 leaves 1 byte
        // and needs 1 more: 1 <= 1, refused.
        if (text.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // C0 AF decodes to 0x2F, below the two-byte minimum 0x80; ED A0 80 gives the surrogate
        // 0xD800; F4 90 80 80 gives 0x110000.
        if (code < min_code || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

Result<void> check_secure_store_key(std::string_view key) {
    bool valid = !key.empty() && key.size() <= kMaxKeyBytes;
    for (const char c : key) {
        valid = valid && is_key_byte(c);
    }
    if (!valid) {
        return std::unexpected("not a secure-store key: " + std::string(key));
    }
    return {};
}

SecureStoreCommands::SecureStoreCommands(std::string service, StoreFactory make_store)
    : service_(std::move(service)), make_store_(std::move(make_store)) {}

platform::CredentialStore& SecureStoreCommands::store() {
    // If the factory throws, the flag stays unset and the next call tries again.
    std::call_once(store_made_, [this] { store_ = make_store_(); });
    return *store_;
}

Result<std::optional<std::string>> SecureStoreCommands::get(std::string_view key) {
    if (auto checked = check_secure_store_key(key); !checked) {
        return std::unexpected(checked.error());
    }
    auto value = store().read(service_, key);
    if (!value) {
        return value;
    }
    // Other programs can write items under the same service and key, so the text is checked on
    // reading.
    if (const std::optional<std::string>& stored = *value; stored && !is_utf8(*stored)) {
        return std::unexpected("the stored value under " + std::string(key) + " is not valid UTF-8 text");
    }
    return value;
}

Result<void> SecureStoreCommands::set(std::string_view key, std::string_view value) {
    if (auto checked = check_secure_store_key(key); !checked) {
        return checked;
    }
    return store().write(service_, key, value);
}

Result<void> SecureStoreCommands::remove(std::string_view key) {
    if (auto checked = check_secure_store_key(key); !checked) {
        return checked;
    }
    auto removed = store().remove(service_, key);
    if (!removed) {
        return std::unexpected(removed.error());
    }
    return {};
}

}  // namespace tarvik::commands

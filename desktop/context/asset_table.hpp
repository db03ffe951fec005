#pragma once
// The embedded web UI: every file of the built dist, Brotli-compressed at build time, looked up by path.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell/assets.hpp"

namespace tarvik::context {

struct AssetEntry {
    std::string_view path;  // begins with "/"
    std::uint32_t offset;   // into the blob
    std::uint32_t compressed_size;
    std::uint32_t size;
};

// Immutable; any thread may call get().
class AssetTable final : public shell::AssetSource {
  public:
    // `entries` sorted by path (byte order), their bytes inside `blob`.
    AssetTable(std::span<const AssetEntry> entries, std::span<const unsigned char> blob);
    // The table compiled into this program.
    static AssetTable embedded();

    // The decompressed file for exactly this path (byte-for-byte match), or nothing.
    std::optional<std::string> get(std::string_view path) const override;
    [[nodiscard]] std::span<const AssetEntry> entries() const { return entries_; }

  private:
    std::span<const AssetEntry> entries_;
    std::span<const unsigned char> blob_;
};

}  // namespace tarvik::context

#include "desktop/context/asset_table.hpp"

#include <algorithm>

#include "desktop/context/asset_pack.hpp"

namespace tarvik::context {

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const unsigned char> blob)
    : entries_(entries), blob_(blob) {}

std::optional<std::string> AssetTable::get(std::string_view path) const {
    auto found = std::ranges::lower_bound(entries_, path, {}, &AssetEntry::path);
    if (found == entries_.end() || found->path != path) {
        return std::nullopt;
    }
    const std::string_view compressed(reinterpret_cast<const char*>(blob_.data()) + found->offset,
                                      found->compressed_size);
    auto bytes = brotli_decompress(compressed, found->size);
    if (!bytes) {
        return std::nullopt;
    }
    return std::move(*bytes);
}

}  // namespace tarvik::context

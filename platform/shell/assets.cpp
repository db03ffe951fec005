#include "platform/shell/assets.hpp"

#include <array>
#include <utility>

namespace tarvik::shell {

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".jpg", "image/jpeg"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain"},
        {".map", "application/json"},
    }};
    for (const auto& [extension, type] : types) {
        if (path.ends_with(extension)) {
            return type;
        }
    }
    return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetSource& source, std::string_view request_path) {
    const std::string path(request_path);
    for (std::string candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
        if (auto bytes = source.get(candidate)) {
            std::string_view type = mime_type_for(candidate);
            return ServedAsset{std::move(candidate), std::move(*bytes), std::string(type)};
        }
    }
    return std::nullopt;
}

}  // namespace tarvik::shell

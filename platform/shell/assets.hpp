#pragma once
// What the shell's asset protocol serves: files by path, and how a request path picks one.

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::shell {

class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // The file's bytes for a path beginning with "/", or nothing. Called on the main thread.
    [[nodiscard]] virtual std::optional<std::string> get(std::string_view path) const = 0;
};

struct ServedAsset {
    std::string path;  // the path that matched
    std::string bytes;
    std::string mime_type;
};

// Tries the path as it stands, then with ".html", then with "/index.html" appended, and finally serves
// "/index.html" itself; nothing only when even that is missing. Pure apart from the source.
std::optional<ServedAsset> serve_asset(const AssetSource& source, std::string_view request_path);

// The MIME type of a path's extension ("application/octet-stream" when unknown).
std::string_view mime_type_for(std::string_view path);

}  // namespace tarvik::shell

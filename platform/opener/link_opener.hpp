#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// Opens a URL with the user's default application for it. Callable from any thread.
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    virtual Result<void> open_url(std::string_view url) = 0;
};

// The URLs pages may have opened, as glob patterns ('*' any run of characters, '?' one character, "[...]"
// one of the listed characters): the microphone privacy pages, mailto:, tel:, http: and https: addresses.
const std::vector<std::string_view>& opener_url_scope();

// true when the URL is well formed (a scheme; http and https with a host; no spaces or control characters)
// and matches a pattern of the scope. Schemes compare as written: "HTTPS://..." is refused.
bool opener_scope_allows(std::string_view url);

// Wraps an opener so that it opens only what the scope allows; anything else is refused with
// "not allowed to open <url>" and never reaches the wrapped opener.
std::unique_ptr<LinkOpener> make_scoped_link_opener(std::unique_ptr<LinkOpener> opener);

}  // namespace tarvik::platform

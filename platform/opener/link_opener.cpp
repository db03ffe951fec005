#include "platform/opener/link_opener.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace tarvik::platform {
namespace {

bool glob_matches(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point for the last '*', linear in practice.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
            continue;
        }
        if (p < pattern.size()) {
            if (pattern[p] == '[') {
                const std::size_t close = pattern.find(']', p + 1);
                if (close != std::string_view::npos &&
                    pattern.substr(p + 1, close - p - 1).find(text[t]) != std::string_view::npos) {
                    p = close + 1;
                    ++t;
                    continue;
                }
            } else if (pattern[p] == '?' || pattern[p] == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (star == std::string_view::npos) {
            return false;
        }
        p = star + 1;
        t = ++star_text;
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// An absolute URL without spaces or control characters; http and https addresses need a host.
bool is_well_formed(std::string_view url) {
    if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
        return false;
    }
    const std::size_t colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(url[0])) ||
        !std::all_of(url.begin(), url.begin() + colon, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        })) {
        return false;
    }
    const std::string_view scheme = url.substr(0, colon);
    if (scheme != "http" && scheme != "https") {
        return true;
    }
    const std::string url_z(url);
    GUri* parsed = g_uri_parse(url_z.c_str(), G_URI_FLAGS_NONE, nullptr);
    const bool has_host =
        parsed != nullptr && g_uri_get_host(parsed) != nullptr && *g_uri_get_host(parsed) != '\0';
    if (parsed != nullptr) {
        g_uri_unref(parsed);
    }
    return has_host;
}

class ScopedLinkOpener final : public LinkOpener {
  public:
    explicit ScopedLinkOpener(std::unique_ptr<LinkOpener> opener) : opener_(std::move(opener)) {}

    Result<void> open_url(std::string_view url) override {
        if (!opener_scope_allows(url)) {
            return std::unexpected("not allowed to open " + std::string(url));
        }
        return opener_->open_url(url);
    }

  private:
    std::unique_ptr<LinkOpener> opener_;
};

}  // namespace

const std::vector<std::string_view>& opener_url_scope() {
    static const std::vector<std::string_view> scope = {
        "x-apple.systempreferences:com.apple.preference.security[?]Privacy_Microphone",
        "ms-settings:privacy-microphone",
        "mailto:*",
        "tel:*",
        "http://*",
        "https://*",
    };
    return scope;
}

bool opener_scope_allows(std::string_view url) {
    return is_well_formed(url) && std::ranges::any_of(opener_url_scope(), [&](std::string_view pattern) {
               return glob_matches(pattern, url);
           });
}

std::unique_ptr<LinkOpener> make_scoped_link_opener(std::unique_ptr<LinkOpener> opener) {
    return std::make_unique<ScopedLinkOpener>(std::move(opener));
}

}  // namespace tarvik::platform

#include "platform/opener/link_opener.hpp"

#include <algorithm>

#include "platform/base/url/url.hpp"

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

// An absolute URL (so without spaces or control characters); http and https addresses need a host.
bool is_well_formed(std::string_view url) {
    auto parsed = parse_url(url);
    return parsed && ((parsed->scheme != "http" && parsed->scheme != "https") || parsed->host);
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

#include "platform/opener/link_opener.hpp"

#include <gio/gio.h>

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

// The URL with its scheme in lower case, or an empty text when it is not a well-formed absolute URL.
std::string normalised(std::string_view url) {
    if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
        return {};
    }
    const std::size_t colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return {};
    }
    std::string text(url);
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        text[i] = static_cast<char>(std::tolower(c));
    }
    const std::string_view scheme = std::string_view(text).substr(0, colon);
    if (scheme == "http" || scheme == "https") {
        GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
        const bool has_host =
            parsed != nullptr && g_uri_get_host(parsed) != nullptr && *g_uri_get_host(parsed) != '\0';
        if (parsed != nullptr) {
            g_uri_unref(parsed);
        }
        if (!has_host) {
            return {};
        }
    }
    return text;
}

class ScopedLinkOpener final : public LinkOpener {
  public:
    explicit ScopedLinkOpener(std::unique_ptr<LinkOpener> opener) : opener_(std::move(opener)) {}

    std::expected<void, std::string> open_url(std::string_view url) override {
        if (!opener_scope_allows(url)) {
            return std::unexpected("not allowed to open " + std::string(url));
        }
        return opener_->open_url(normalised(url));
    }

  private:
    std::unique_ptr<LinkOpener> opener_;
};

class GioLinkOpener final : public LinkOpener {
  public:
    std::expected<void, std::string> open_url(std::string_view url) override {
        const std::string url_z(url);
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url_z.c_str(), nullptr, &error) == FALSE) {
            std::string text = error != nullptr ? error->message : "no application opens " + url_z;
            g_clear_error(&error);
            return std::unexpected(text);
        }
        return {};
    }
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
    const std::string text = normalised(url);
    return !text.empty() && std::ranges::any_of(opener_url_scope(), [&](std::string_view pattern) {
        return glob_matches(pattern, text);
    });
}

std::unique_ptr<LinkOpener> make_scoped_link_opener(std::unique_ptr<LinkOpener> opener) {
    return std::make_unique<ScopedLinkOpener>(std::move(opener));
}

std::unique_ptr<LinkOpener> make_gio_link_opener() {
    return make_scoped_link_opener(std::make_unique<GioLinkOpener>());
}

}  // namespace tarvik::platform

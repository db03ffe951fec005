#include "desktop/navigation_guard.hpp"

namespace tarvik::desktop {

bool allow_navigation(const ParsedUrl& url, std::string_view asset_scheme) {
    // The assets are served under the custom scheme only; no http origin, "<scheme>.localhost" included, is
    // ours.
    if (url.scheme == asset_scheme) {
        return url.host == "localhost";
    }
    if (url.scheme == "about") {
        return url.text == "about:blank";
    }
    return false;
}

bool NavigationGuard::allow_navigation(std::string_view /*window_label*/, const ParsedUrl& url) const {
    return desktop::allow_navigation(url, asset_scheme_);
}

}  // namespace tarvik::desktop

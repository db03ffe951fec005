#pragma once
// The program's own navigation hook: web views load only the asset origin and a blank page.

#include <string_view>

#include "platform/base/url/url.hpp"
#include "platform/shell/plugin.hpp"

namespace tarvik::desktop {

// Allowed: "<asset_scheme>://localhost/..." and exactly "about:blank". Everything else is refused, outside
// http(s) addresses, file:, data:, blob: and the program's deep links included. Pure; any thread.
bool allow_navigation(const ParsedUrl& url, std::string_view asset_scheme);

class NavigationGuard final : public shell::Plugin {
  public:
    explicit NavigationGuard(std::string asset_scheme) : asset_scheme_(std::move(asset_scheme)) {}
    std::string_view name() const override { return "navigation-guard"; }
    bool allow_navigation(std::string_view window_label, const ParsedUrl& url) const override;

  private:
    std::string asset_scheme_;
};

}  // namespace tarvik::desktop

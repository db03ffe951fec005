#pragma once
// The link opener as a shell plug-in: "opener.open_url" {url} opens an address in the system's default
// handler, and a page script hands it the links a page would open in a new window. The allow-list has already
// checked the URL against the opener's scope when a command arrives here.

#include <memory>

#include "platform/opener/link_opener.hpp"
#include "platform/shell/plugin.hpp"

namespace tarvik::platform {

class LinkOpenerPlugin final : public shell::Plugin {
  public:
    explicit LinkOpenerPlugin(std::unique_ptr<platform::LinkOpener> opener) : opener_(std::move(opener)) {}
    std::string_view name() const override { return "opener"; }
    std::vector<std::string> page_scripts() const override;
    bool handle_command(std::string_view command, shell::Invoke& invoke) override;

  private:
    std::unique_ptr<platform::LinkOpener> opener_;
};

}  // namespace tarvik::platform

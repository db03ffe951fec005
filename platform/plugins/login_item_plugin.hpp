#pragma once

#include <memory>

#include "platform/login_item/login_item.hpp"
#include "platform/shell/plugin.hpp"

namespace tarvik::platform {

// The shell's login-item plug-in. It has no page commands (pages switch the login item through app
// commands); it holds the login item that those commands use for the life of the program.
class LoginItemPlugin final : public shell::Plugin {
  public:
    explicit LoginItemPlugin(std::shared_ptr<LoginItem> item) : item_(std::move(item)) {}

    std::string_view name() const override { return "autostart"; }
    const std::shared_ptr<LoginItem>& item() const { return item_; }

  private:
    std::shared_ptr<LoginItem> item_;
};

}  // namespace tarvik::platform

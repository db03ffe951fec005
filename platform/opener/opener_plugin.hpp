#pragma once

#include <memory>

#include "platform/opener/link_opener.hpp"
#include "platform/shell/plugin.hpp"

namespace tarvik::platform {

// The shell's link-opener plug-in: "plugin:opener|open_url" {"url": text} opens the URL with the desktop's
// default handler and answers null. The opener given refuses what its scope refuses.
class OpenerPlugin final : public shell::Plugin {
  public:
    explicit OpenerPlugin(std::unique_ptr<LinkOpener> opener) : opener_(std::move(opener)) {}

    std::string_view name() const override { return "opener"; }
    bool handle_command(std::string_view command, shell::Invoke& invoke) override;

  private:
    std::unique_ptr<LinkOpener> opener_;
};

}  // namespace tarvik::platform

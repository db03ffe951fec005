#pragma once
// The shell's "event" plug-in: pages send events to every window ("plugin:event|emit" {event, payload}) or to
// one window ("plugin:event|emit_to" {target, event, payload}); they arrive like native events.

#include "platform/shell/plugin.hpp"

namespace tarvik::shell {

class EventPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "event"; }
    std::expected<void, std::string> setup(App& app) override;
    bool handle_command(std::string_view command, Invoke& invoke) override;

  private:
    App* app_ = nullptr;
};

}  // namespace tarvik::shell

#pragma once
// Plug-ins extend the shell: commands that pages call as "<name>.<command>", scripts injected into every
// page, and a say in every navigation. The shell calls every member on the main thread.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/base/url/url.hpp"
#include "platform/shell/invoke.hpp"

namespace tarvik::shell {

class App;

class Plugin {
  public:
    virtual ~Plugin() = default;

    [[nodiscard]] virtual std::string_view name() const = 0;

    // Once, while the application is built, in registration order, before any window exists. An error is
    // fatal.
    virtual Result<void> setup(App& /*app*/) { return {}; }

    // Scripts run in every page of every window at document start, after the shell's own bootstrap.
    [[nodiscard]] virtual std::vector<std::string> page_scripts() const { return {}; }

    // Asked before every navigation of every web view; false cancels it.
    [[nodiscard]] virtual bool allow_navigation(std::string_view /*window_label*/,
                                                const ParsedUrl& /*url*/) const {
        return true;
    }

    // A page command addressed to this plug-in, after the command allow-list granted it. `command` is the
    // part after the first ".". Answer through invoke.resolver (now or later, from any thread) and return
    // true; return false for a command this plug-in does not have, leaving the invoke untouched.
    virtual bool handle_command(std::string_view /*command*/, Invoke& /*invoke*/) { return false; }
};

}  // namespace tarvik::shell

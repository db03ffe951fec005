#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/result/result.hpp"
#include "platform/shell/plugin.hpp"
#include "platform/updater/updater.hpp"

namespace tarvik::platform {

// The shell's updater plug-in. Page commands, each answered from a thread of its own ("tv-updater"), one
// update step at a time:
//   "updater.check" -> null, or {"version", "currentVersion", "date", "body"} of a newer version;
//   "updater.download" -> null once the offer of the last check is downloaded and its signature
//     checked; the package is kept for install;
//   "updater.install" -> null once the kept package replaced the installed program;
//   "updater.download_and_install" -> both steps.
// The process restarts only through "process.restart".
class UpdaterPlugin final : public shell::Plugin {
  public:
    // An updater that could not be set up (its error) makes every command fail with that text.
    explicit UpdaterPlugin(Result<std::unique_ptr<Updater>> updater);

    std::string_view name() const override { return "updater"; }
    bool handle_command(std::string_view command, shell::Invoke& invoke) override;

  private:
    Result<std::string> check();
    Result<std::string> download();
    Result<std::string> install();

    Result<std::shared_ptr<Updater>> updater_;
    std::mutex step_;  // held for a whole step: one check, download or install at a time
    std::optional<UpdateOffer> offer_;
    std::optional<VerifiedPackage> package_;
};

// The shell's process plug-in: "process.restart" starts the program again in place of this process
// (from the executable path read at start-up, so an installed update is what starts); it answers only when
// that fails.
class RestartPlugin final : public shell::Plugin {
  public:
    std::string_view name() const override { return "process"; }
    bool handle_command(std::string_view command, shell::Invoke& invoke) override;
};

}  // namespace tarvik::platform

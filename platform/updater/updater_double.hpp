#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/updater/updater.hpp"

namespace tarvik::platform {

// In-memory double of the updater for tests: a scripted offer, an injectable failure per step and a log of
// the calls ("check", "download <version>", "install <version>"). Thread-safe.
class UpdaterDouble final : public Updater {
  public:
    Result<std::optional<UpdateOffer>> check() override;
    Result<VerifiedPackage> download(const UpdateOffer& offer) override;
    Result<void> install(const VerifiedPackage& package) override;

    void set_offer(std::optional<UpdateOffer> offer);
    // step is "check", "download" or "install"; std::nullopt clears the failure.
    void set_failure(const std::string& step, std::optional<std::string> error_text);
    std::vector<std::string> calls() const;

  private:
    std::optional<std::string> failure_of(const std::string& step) const;

    mutable std::mutex mutex_;
    std::optional<UpdateOffer> offer_;
    std::vector<std::pair<std::string, std::string>> failures_;
    std::vector<std::string> calls_;
};

}  // namespace tarvik::platform

/*
 * Stands in for the updater in tests: each step logs its call, then answers with the failure set
 * for it or with a scripted success. One mutex guards the offer, the failures and the log.
 */
#include "platform/updater/updater_double.hpp"

#include <algorithm>

namespace tarvik::platform {

Result<std::optional<UpdateOffer>> UpdaterDouble::check() {
    std::lock_guard lock(mutex_);
    // Logged before the failure is looked up, so failed steps appear in calls() too.
    calls_.emplace_back("check");
    if (auto failure = failure_of("check")) {
        return fail(*failure);
    }
    return offer_;
}

Result<VerifiedPackage> UpdaterDouble::download(const UpdateOffer& offer) {
    std::lock_guard lock(mutex_);
    calls_.push_back("download " + offer.version);
    if (auto failure = failure_of("download")) {
        return fail(*failure);
    }
    // There is no file behind this package; the double's own install reads only the version.
    return VerifiedPackage{offer.version, nullptr};
}

Result<void> UpdaterDouble::install(const VerifiedPackage& package) {
    std::lock_guard lock(mutex_);
    calls_.push_back("install " + package.version);
    if (auto failure = failure_of("install")) {
        return fail(*failure);
    }
    return {};
}

void UpdaterDouble::set_offer(std::optional<UpdateOffer> offer) {
    std::lock_guard lock(mutex_);
    offer_ = std::move(offer);
}

void UpdaterDouble::set_failure(const std::string& step, std::optional<std::string> error_text) {
    std::lock_guard lock(mutex_);
    // Removing the old entry first keeps at most one failure per step.
    std::erase_if(failures_, [&](const auto& failure) { return failure.first == step; });
    if (error_text) {
        failures_.emplace_back(step, std::move(*error_text));
    }
}

std::vector<std::string> UpdaterDouble::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Expects the caller to hold mutex_; locking it again here would deadlock.
std::optional<std::string> UpdaterDouble::failure_of(const std::string& step) const {
    const auto found =
        std::ranges::find_if(failures_, [&](const auto& failure) { return failure.first == step; });
    return found == failures_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace tarvik::platform

#pragma once
// The windows an App holds, by label, for any thread to look up. Both shell backends keep their windows here;
// its lock is never held while calling out.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::shell {

template <class W>
class WindowRegistry {
  public:
    // The window with that label, or null.
    std::shared_ptr<W> find(std::string_view label) const {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(label);
        return found == windows_.end() ? nullptr : found->second;
    }

    // The window with that label, or the error an event or command for a missing window answers.
    Result<std::shared_ptr<W>> require(std::string_view label) const {
        if (auto found = find(label)) {
            return found;
        }
        return std::unexpected("no window labelled " + std::string(label));
    }

    // Holds `window` under `label`, in place of any window the label named before.
    void put(const std::string& label, std::shared_ptr<W> window) {
        std::lock_guard lock(mutex_);
        windows_.insert_or_assign(label, std::move(window));
    }

    void remove(std::string_view label) {
        std::lock_guard lock(mutex_);
        if (auto found = windows_.find(label); found != windows_.end()) {
            windows_.erase(found);
        }
    }

    // Every window, in label order.
    std::vector<std::shared_ptr<W>> all() const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<W>> windows;
        windows.reserve(windows_.size());
        for (const auto& [label, window] : windows_) {
            windows.push_back(window);
        }
        return windows;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<W>, std::less<>> windows_;
};

}  // namespace tarvik::shell

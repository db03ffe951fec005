#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// Generic passwords kept by the system's secret store, one item per (service, account).
// Values are byte strings and come back exactly as written, embedded NUL bytes included.
// Every call blocks until the store answers; implementations may be called from any thread.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The stored bytes, std::nullopt when no item exists, or the store's own error text.
    virtual Result<std::optional<std::string>> read(std::string_view service, std::string_view account) = 0;
    // Adds the item, or replaces the value of the existing one.
    virtual Result<void> write(std::string_view service, std::string_view account,
                               std::string_view value) = 0;
    // true when an item was removed, false when none existed.
    virtual Result<bool> remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace tarvik::platform

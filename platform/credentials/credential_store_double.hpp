#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/result/result.hpp"
#include "platform/credentials/credential_store.hpp"

namespace tarvik::platform {

// In-memory double of the credential store for tests. Thread-safe.
class CredentialStoreDouble final : public CredentialStore {
  public:
    Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override;
    Result<void> write(std::string_view service, std::string_view account, std::string_view value) override;
    Result<bool> remove(std::string_view service, std::string_view account) override;

    // Every later call fails with this text until cleared with std::nullopt.
    void set_failure(std::optional<std::string> error_text);
    // Number of read, write and remove calls so far.
    int call_count() const;
    std::size_t item_count() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::optional<std::string> failure_;
    int calls_ = 0;
};

}  // namespace tarvik::platform

#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"
#include "platform/credentials/credential_store.hpp"

namespace tarvik::commands {

// "not a secure-store key: <key>" unless the key is 1 to 64 bytes of ASCII letters, digits, '-', '.', '_'.
Result<void> check_secure_store_key(std::string_view key);

// Bodies of secure_get, secure_set and secure_delete. Items live under the program's identifier as service
// and the key as account. The credential store is made at the first call that passes the key rule and then
// kept for the object's life; that set-up happens once even when calls arrive from several threads.
class SecureStoreCommands {
  public:
    using StoreFactory = std::function<std::unique_ptr<platform::CredentialStore>()>;

    SecureStoreCommands(std::string service, StoreFactory make_store);

    // The stored text, std::nullopt when nothing is stored under the key.
    Result<std::optional<std::string>> get(std::string_view key);
    Result<void> set(std::string_view key, std::string_view value);
    // Succeeds also when nothing was stored under the key.
    Result<void> remove(std::string_view key);

  private:
    platform::CredentialStore& store();

    std::string service_;
    StoreFactory make_store_;
    std::once_flag store_made_;
    std::unique_ptr<platform::CredentialStore> store_;
};

}  // namespace tarvik::commands

#include "platform/credentials/credential_store_double.hpp"

namespace tarvik::platform {

Result<std::optional<std::string>> CredentialStoreDouble::read(std::string_view service,
                                                               std::string_view account) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) {
        return std::unexpected(*failure_);
    }
    const auto item = items_.find({std::string(service), std::string(account)});
    if (item == items_.end()) {
        return std::nullopt;
    }
    return item->second;
}

Result<void> CredentialStoreDouble::write(std::string_view service, std::string_view account,
                                          std::string_view value) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) {
        return std::unexpected(*failure_);
    }
    items_[{std::string(service), std::string(account)}] = std::string(value);
    return {};
}

Result<bool> CredentialStoreDouble::remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) {
        return std::unexpected(*failure_);
    }
    return items_.erase({std::string(service), std::string(account)}) > 0;
}

void CredentialStoreDouble::set_failure(std::optional<std::string> error_text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error_text);
}

int CredentialStoreDouble::call_count() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t CredentialStoreDouble::item_count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace tarvik::platform

#include "platform/credentials/memory_credential_store.hpp"

namespace tarvik::platform {

std::expected<std::optional<std::string>, std::string> MemoryCredentialStore::read(std::string_view service,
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

std::expected<void, std::string> MemoryCredentialStore::write(std::string_view service,
                                                              std::string_view account,
                                                              std::string_view value) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) {
        return std::unexpected(*failure_);
    }
    items_[{std::string(service), std::string(account)}] = std::string(value);
    return {};
}

std::expected<bool, std::string> MemoryCredentialStore::remove(std::string_view service,
                                                               std::string_view account) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) {
        return std::unexpected(*failure_);
    }
    return items_.erase({std::string(service), std::string(account)}) > 0;
}

void MemoryCredentialStore::set_failure(std::optional<std::string> error_text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error_text);
}

int MemoryCredentialStore::call_count() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t MemoryCredentialStore::item_count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace tarvik::platform

#include "platform/credentials/credential_store_secret_service.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <mutex>
#include <optional>

namespace tarvik::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kStayedLocked = "the keyring is locked and was not unlocked";
// After the student turns the unlock prompt down, the calls that follow within this time (the page's start-up
// reads, queued behind the prompt) answer at once instead of asking again.
constexpr auto kNoSecondPromptWithin = std::chrono::seconds(10);

// Lookups ignore the schema name so that items written by other tools under the same service and account
// (secret-tool, an earlier version of the program) are found too.
const SecretSchema* generic_password_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "app.tarvik.GenericPassword";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

std::string take_error(GError* error) {
    std::string text =
        error->message != nullptr && *error->message != '\0' ? error->message : "the secret store failed";
    g_error_free(error);
    return text;
}

bool is_locked_error(const GError* error) {
    return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED);
}

struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

class SecretServiceStore final : public CredentialStore {
  public:
    Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override {
        if (declined_recently()) {
            return std::unexpected(std::string(kStayedLocked));
        }
        const std::string service_z(service), account_z(account);
        GHashTable* attributes = secret_attributes_build(
            generic_password_schema(), "service", service_z.c_str(), "account", account_z.c_str(), nullptr);
        GError* error = nullptr;
        // A search rather than secret_password_lookup: that one answers "no item" when the student turns the
        // unlock prompt down, which would read as a signed-out student.
        ItemList found{secret_service_search_sync(
            nullptr, generic_password_schema(), attributes,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
            &error)};
        g_hash_table_unref(attributes);
        if (error != nullptr) {
            return fail_with(error);
        }
        if (found.items == nullptr) {
            return std::nullopt;
        }
        auto* item = static_cast<SecretItem*>(found.items->data);
        SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (value == nullptr) {
            note_declined();
            return std::unexpected(std::string(kStayedLocked));
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string result(bytes, length);
        secret_value_unref(value);
        return result;
    }

    Result<void> write(std::string_view service, std::string_view account, std::string_view value) override {
        if (declined_recently()) {
            return std::unexpected(std::string(kStayedLocked));
        }
        const std::string service_z(service), account_z(account);
        const std::string label = service_z + " " + account_z;
        // An explicit length keeps the value binary-safe: a NUL byte does not end it.
        SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
        GError* error = nullptr;
        secret_password_store_binary_sync(generic_password_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                          secret, nullptr, &error, "service", service_z.c_str(), "account",
                                          account_z.c_str(), nullptr);
        secret_value_unref(secret);
        if (error != nullptr) {
            return fail_with(error);
        }
        return {};
    }

    Result<bool> remove(std::string_view service, std::string_view account) override {
        if (declined_recently()) {
            return std::unexpected(std::string(kStayedLocked));
        }
        const std::string service_z(service), account_z(account);
        GError* error = nullptr;
        const gboolean removed =
            secret_password_clear_sync(generic_password_schema(), nullptr, &error, "service",
                                       service_z.c_str(), "account", account_z.c_str(), nullptr);
        if (error != nullptr) {
            return fail_with(error);
        }
        return removed != FALSE;
    }

  private:
    // The store's error text; a keyring left locked after its prompt says so in the student's terms.
    std::unexpected<std::string> fail_with(GError* error) {
        if (is_locked_error(error)) {
            g_error_free(error);
            note_declined();
            return std::unexpected(std::string(kStayedLocked));
        }
        return std::unexpected(take_error(error));
    }

    void note_declined() {
        std::lock_guard lock(mutex_);
        declined_at_ = Clock::now();
    }

    bool declined_recently() {
        std::lock_guard lock(mutex_);
        return declined_at_ && Clock::now() - *declined_at_ < kNoSecondPromptWithin;
    }

    std::mutex mutex_;
    std::optional<Clock::time_point> declined_at_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace tarvik::platform

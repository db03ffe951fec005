#include "platform/credentials/credential_store_secret_service.hpp"

#include <libsecret/secret.h>

namespace tarvik::platform {
namespace {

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

class SecretServiceStore final : public CredentialStore {
  public:
    Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override {
        const std::string service_z(service), account_z(account);
        GError* error = nullptr;
        SecretValue* value =
            secret_password_lookup_binary_sync(generic_password_schema(), nullptr, &error, "service",
                                               service_z.c_str(), "account", account_z.c_str(), nullptr);
        if (error != nullptr) {
            return std::unexpected(take_error(error));
        }
        if (value == nullptr) {
            return std::nullopt;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string result(bytes, length);
        secret_value_unref(value);
        return result;
    }

    Result<void> write(std::string_view service, std::string_view account, std::string_view value) override {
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
            return std::unexpected(take_error(error));
        }
        return {};
    }

    Result<bool> remove(std::string_view service, std::string_view account) override {
        const std::string service_z(service), account_z(account);
        GError* error = nullptr;
        const gboolean removed =
            secret_password_clear_sync(generic_password_schema(), nullptr, &error, "service",
                                       service_z.c_str(), "account", account_z.c_str(), nullptr);
        if (error != nullptr) {
            return std::unexpected(take_error(error));
        }
        return removed != FALSE;
    }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace tarvik::platform

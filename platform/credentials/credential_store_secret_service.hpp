// The credential store on Linux.
#pragma once

#include <memory>

#include "platform/credentials/credential_store.hpp"

namespace tarvik::platform {

// The Secret Service (gnome-keyring, KeePassXC, ...) over D-Bus, items in the default collection.
std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace tarvik::platform

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/ssl/context.hpp>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// The TLS client settings that every "wss" attempt of one transport client shares: TLS 1.2 and 1.3
// only, ECDHE suites with AEAD ciphers, groups X25519/P-256/P-384, the built-in trust anchors and a
// host name check. Nothing changes it once built (connections only read it), so it is shared
// freely across threads.
using TlsClientConfig = std::shared_ptr<boost::asio::ssl::context>;

// Fails only when the TLS library refuses the fixed suites, groups or anchors.
Result<TlsClientConfig> build_tls_client_config();

// Test builds only: the built-in anchors plus one more CA given as PEM, so tests can run a local
// TLS server with a certificate of their own.
Result<TlsClientConfig> build_tls_client_config_with_extra_anchor(std::string_view ca_pem);

}  // namespace tarvik::platform

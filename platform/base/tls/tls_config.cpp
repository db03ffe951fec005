#include "platform/base/tls/tls_config.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/base/tls/trust_anchors.hpp"

namespace tarvik::platform {
namespace {

namespace ssl = boost::asio::ssl;

constexpr const char* tls13_suites =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* tls12_suites =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* key_exchange_groups = "X25519:P-256:P-384";

std::string last_openssl_error(std::string_view what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return std::string(what);
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Adds every certificate of a PEM text to the store; returns how many were added.
Result<int> add_anchors(X509_STORE* store, std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio) {
        return fail(last_openssl_error("trust anchors"));
    }
    int added = 0;
    while (true) {
        std::unique_ptr<X509, decltype(&X509_free)> cert(
            PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
        if (!cert) {
            break;
        }
        if (X509_STORE_add_cert(store, cert.get()) != 1) {
            return fail(last_openssl_error("trust anchors"));
        }
        ++added;
    }
    ERR_clear_error();  // the end of the PEM text reads as "no start line"
    return added;
}

Result<TlsClientConfig> build(std::string_view extra_anchor_pem) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    SSL_CTX* handle = context->native_handle();
    if (SSL_CTX_set_min_proto_version(handle, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(handle, TLS1_3_VERSION) != 1) {
        return fail(last_openssl_error("TLS versions"));
    }
    if (SSL_CTX_set_ciphersuites(handle, tls13_suites) != 1 ||
        SSL_CTX_set_cipher_list(handle, tls12_suites) != 1) {
        return fail(last_openssl_error("TLS cipher suites"));
    }
    if (SSL_CTX_set1_groups_list(handle, key_exchange_groups) != 1) {
        return fail(last_openssl_error("TLS groups"));
    }
    SSL_CTX_set_options(handle, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);

    // A fresh store holding only our anchors: the system's default paths are never loaded.
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return fail(last_openssl_error("trust anchors"));
    }
    SSL_CTX_set_cert_store(handle, store);
    auto built_in = add_anchors(store, trust_anchors_pem());
    if (!built_in) {
        return fail(built_in.error());
    }
    if (*built_in == 0) {
        return fail("trust anchors: the built-in list is empty");
    }
    if (!extra_anchor_pem.empty()) {
        auto extra = add_anchors(store, extra_anchor_pem);
        if (!extra) {
            return fail(extra.error());
        }
        if (*extra == 0) {
            return fail("trust anchors: no certificate in the extra anchor");
        }
    }
    SSL_CTX_set_verify(handle, SSL_VERIFY_PEER, nullptr);
    return TlsClientConfig(std::move(context));
}

}  // namespace

Result<TlsClientConfig> build_tls_client_config() {
    return build({});
}

Result<TlsClientConfig> build_tls_client_config_with_extra_anchor(std::string_view ca_pem) {
    if (ca_pem.empty()) {
        return fail("trust anchors: no certificate in the extra anchor");
    }
    return build(ca_pem);
}

}  // namespace tarvik::platform

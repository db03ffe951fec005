#include "platform/base/tls/tls_config.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "platform/base/tls/trust_anchors.hpp"

namespace tarvik::platform {
namespace {

TEST(TlsConfig, HoldsOnlyTheBuiltInAnchorsAndModernSettings) {
    auto config = build_tls_client_config();
    ASSERT_TRUE(config) << config.error();
    SSL_CTX* handle = (*config)->native_handle();
    EXPECT_EQ(SSL_CTX_get_min_proto_version(handle), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_max_proto_version(handle), TLS1_3_VERSION);
    EXPECT_EQ(SSL_CTX_get_verify_mode(handle), SSL_VERIFY_PEER);

    auto* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(handle));
    const auto anchors = static_cast<std::size_t>(sk_X509_OBJECT_num(objects));
    std::size_t in_bundle = 0;
    for (std::size_t at = trust_anchors_pem().find("BEGIN CERTIFICATE"); at != std::string_view::npos;
         at = trust_anchors_pem().find("BEGIN CERTIFICATE", at + 1)) {
        ++in_bundle;
    }
    EXPECT_GT(anchors, 100u);
    EXPECT_EQ(anchors, in_bundle);
}

TEST(TlsConfig, ExtraAnchorMustHoldACertificate) {
    EXPECT_FALSE(build_tls_client_config_with_extra_anchor(""));
    EXPECT_FALSE(build_tls_client_config_with_extra_anchor("not a certificate"));
}

}  // namespace
}  // namespace tarvik::platform

#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <boost/asio/ssl/context.hpp>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

struct HttpsGetLimits {
    std::size_t max_body_bytes;
    std::chrono::seconds timeout;  // for the whole request, redirects included
    int max_redirects = 5;
};

// GET of an https address; the body of a 200 answer, following redirects to https addresses only. The TLS
// settings (trust anchors, protocol versions) are the given context's; the server's certificate must match
// the host. Blocks the calling thread; callable from any thread.
Result<std::string> https_get(boost::asio::ssl::context& tls, std::string_view url,
                              const HttpsGetLimits& limits);

// The same GET, with the body of the 200 answer written to `fd` a piece at a time as it arrives, so that
// memory stays flat whatever the body's size. An answer over the limit is refused once that many bytes have
// come.
Result<void> https_get_to_file(boost::asio::ssl::context& tls, std::string_view url,
                               const HttpsGetLimits& limits, int fd);

}  // namespace tarvik::platform

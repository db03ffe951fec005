// The updater on Linux: a manifest and package over HTTPS, checked with minisign.
#pragma once

#include <memory>

#include <boost/asio/ssl/context.hpp>

#include "platform/base/result/result.hpp"
#include "platform/updater/updater.hpp"

namespace tarvik::platform {

// The updater over HTTPS with the given TLS settings (the program's built-in trust anchors).
Result<std::unique_ptr<Updater>> make_https_updater(UpdaterSettings settings,
                                                    std::shared_ptr<boost::asio::ssl::context> tls);

}  // namespace tarvik::platform

// Beast's compiled parts, as boost/beast/src.hpp lists them, less its test stream and its random generator.
// Boost 1.81's ChaCha generator repeats its block: Sec-WebSocket-Key cycled through a handful of values and
// frame masks through 16, shared by every connection of a thread. RFC 6455 wants an unpredictable key per
// handshake and mask per frame, so both come from the kernel's generator instead.
#ifndef BOOST_BEAST_SEPARATE_COMPILATION
#error "Beast is compiled here only; every target must define BOOST_BEAST_SEPARATE_COMPILATION"
#endif
#define BOOST_BEAST_SOURCE

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <boost/beast/core/detail/config.hpp>

#include <boost/beast/core/detail/base64.ipp>
#include <boost/beast/core/detail/impl/temporary_buffer.ipp>
#include <boost/beast/core/detail/sha1.ipp>
#include <boost/beast/core/impl/error.ipp>
#include <boost/beast/core/impl/file_posix.ipp>
#include <boost/beast/core/impl/file_stdio.ipp>
#include <boost/beast/core/impl/flat_static_buffer.ipp>
#include <boost/beast/core/impl/saved_handler.ipp>
#include <boost/beast/core/impl/static_buffer.ipp>
#include <boost/beast/core/impl/string.ipp>

#include <boost/beast/http/detail/basic_parser.ipp>
#include <boost/beast/http/detail/rfc7230.ipp>
#include <boost/beast/http/impl/basic_parser.ipp>
#include <boost/beast/http/impl/error.ipp>
#include <boost/beast/http/impl/field.ipp>
#include <boost/beast/http/impl/fields.ipp>
#include <boost/beast/http/impl/rfc7230.ipp>
#include <boost/beast/http/impl/status.ipp>
#include <boost/beast/http/impl/verb.ipp>

#include <boost/beast/websocket/detail/hybi13.ipp>
#include <boost/beast/websocket/detail/mask.ipp>
#include <boost/beast/websocket/detail/pmd_extension.ipp>
#include <boost/beast/websocket/detail/service.ipp>
#include <boost/beast/websocket/detail/utf8_checker.ipp>
#include <boost/beast/websocket/impl/error.ipp>

#include <boost/beast/zlib/detail/deflate_stream.ipp>
#include <boost/beast/zlib/detail/inflate_stream.ipp>
#include <boost/beast/zlib/impl/error.ipp>

namespace boost::beast::websocket::detail {
namespace {

std::uint32_t kernel_random_word() {
    std::uint32_t word = 0;
    // Four bytes from an initialised pool never come short; EINTR is the one error to retry.
    while (getrandom(&word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) {
        if (errno != EINTR) {
            // No kernel generator (Linux before 3.17): no WebSocket may go out with a guessable mask.
            std::perror("getrandom for a WebSocket mask");
            std::abort();
        }
    }
    return word;
}

}  // namespace

// Beast asks for its "secure" generator for handshake keys and for its chosen one for masks: both get this.
generator make_prng(bool /*secure*/) {
    return &kernel_random_word;
}

}  // namespace boost::beast::websocket::detail

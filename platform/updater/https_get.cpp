/*
 * Fetches an https address with a blocking call built on a coroutine, handing the body to a sink
 * piece by piece. Each hop parses its address, opens a new verified TLS connection on an
 * io_context of its own and either streams a 200 body or yields a location for the next hop. One
 * deadline is shared by the hops. Inside the coroutine failures travel as exceptions; the redirect
 * loop turns them into failed results. The two public functions differ only in their sink: a
 * string or a file descriptor.
 */
#include "platform/updater/https_get.hpp"

#include <openssl/ssl.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <system_error>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "platform/base/url/url.hpp"

namespace tarvik::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct Target {
    std::string host;
    std::string port;
    std::string path;  // with its query
};

Result<Target> parse_https_url(std::string_view url) {
    auto parsed = parse_url(url);
    if (!parsed) {
        return fail("not an address: " + std::string(url));
    }
    // Each hop passes through here, so a redirect to plain http ends the request instead of being
    // followed.
    if (parsed->scheme != "https" || !parsed->host) {
        return fail("not an https address: " + std::string(url));
    }
    return Target{*parsed->host, parsed->port.value_or("443"), parsed->target};
}

struct Answer {
    unsigned status = 0;
    std::string location;
};

// Takes each piece of a 200 answer's body as it arrives; throws to give up.
using BodySink = std::function<void(std::string_view piece)>;

// `target` is taken by value so that it lives in the coroutine's frame. `tls` and `body` are
// references and must outlive the run of the io_context, which the caller sees to by running it to
// the end before it returns.
asio::awaitable<Answer> get_once(asio::ssl::context& tls, Target target, std::size_t max_body_bytes,
                                 std::chrono::steady_clock::time_point deadline, const BodySink& body) {
    auto executor = co_await asio::this_coro::executor;
    asio::ip::tcp::resolver resolver(executor);
    beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
    beast::get_lowest_layer(stream).expires_at(deadline);
    // The first call names the host to the server during the handshake, so that it can choose its
    // certificate; the second sets the name the certificate must match. Both have to come before
    // the handshake, and the match is enforced through verify_peer below.
    if (SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str()) != 1 ||
        SSL_set1_host(stream.native_handle(), target.host.c_str()) != 1) {
        throw std::runtime_error("cannot check the host name " + target.host);
    }
    stream.set_verify_mode(asio::ssl::verify_peer);
    const auto addresses = co_await resolver.async_resolve(target.host, target.port, asio::use_awaitable);
    co_await beast::get_lowest_layer(stream).async_connect(addresses, asio::use_awaitable);
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);

    http::request<http::empty_body> request(http::verb::get, target.path, 11);
    request.set(http::field::host, target.host);
    request.set(http::field::user_agent, "tarvik-desktop updater");
    co_await http::async_write(stream, request, asio::use_awaitable);

    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    // Reading more than this fails with http::error::body_limit, which the caller reports as an
    // answer that is too large.
    parser.body_limit(max_body_bytes);
    co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);
    Answer answer{parser.get().result_int(), std::string(parser.get()[http::field::location])};
    // The body of any other answer is left unread, so the sink never sees an error page or a
    // redirect's text.
    if (answer.status == 200) {
        std::array<char, 1 << 16> piece;
        while (!parser.is_done()) {
            // The parser moves these two fields on as it fills the array, so they are set back
            // before each read.
            parser.get().body().data = piece.data();
            parser.get().body().size = piece.size();
            auto [error, ignored] =
                co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
            // need_buffer only says that the array is full while more body is to come, so the
            // piece is passed on and the loop continues.
            if (error && error != http::error::need_buffer) {
                throw beast::system_error(error);
            }
            // After the read, `size` is the room left over: with 5536 of 65536 bytes unused, the
            // piece is 60000 bytes long.
            body(std::string_view(piece.data(), piece.size() - parser.get().body().size));
        }
    }
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    co_return answer;
}

Result<void> get_following_redirects(asio::ssl::context& tls, std::string_view url,
                                     const HttpsGetLimits& limits, const BodySink& body) {
    // Fixed once, before the loop, so a chain of redirects cannot win fresh time at each hop.
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    std::string current(url);
    // The first request is not a redirect, so a limit of 5 allows up to six requests.
    for (int redirects = 0; redirects <= limits.max_redirects; ++redirects) {
        auto target = parse_https_url(current);
        if (!target) {
            return fail(std::move(target.error()));
        }
        asio::io_context io;
        auto pending = asio::co_spawn(
            io, get_once(tls, std::move(*target), limits.max_body_bytes, deadline, body), asio::use_future);
        // co_spawn only queues the coroutine; run() carries it out on this thread and returns when
        // it has finished. The future is then ready, and get() returns the answer or rethrows what
        // the coroutine threw, including an exception from the sink.
        io.run();
        Answer answer;
        try {
            answer = pending.get();
        } catch (const beast::system_error& error) {
            if (error.code() == beast::error::timeout) {
                return fail("no answer from " + current + " in time");
            }
            if (error.code() == http::error::body_limit) {
                return fail("the answer from " + current + " is too large");
            }
            return fail(current + ": " + error.code().message());
        } catch (const std::exception& error) {
            return fail(current + ": " + error.what());
        }
        if (answer.status == 200) {
            return {};
        }
        // Only a 3xx status with a location can be followed; a 304 without one, for instance, is
        // reported as a failure.
        if (answer.status < 300 || answer.status >= 400 || answer.location.empty()) {
            return fail(current + " answered with status " + std::to_string(answer.status));
        }
        // A location may be relative, so it is resolved against the address that sent it, not the
        // one first asked for.
        auto next = resolve_url(current, answer.location);
        if (!next) {
            return fail(std::move(next.error()));
        }
        current = std::move(*next);
    }
    return fail("too many redirects from " + std::string(url));
}

}  // namespace

Result<std::string> https_get(asio::ssl::context& tls, std::string_view url, const HttpsGetLimits& limits) {
    std::string body;
    // If the transfer breaks off, the part collected so far is dropped with `body` and only the
    // error is returned.
    auto got = get_following_redirects(tls, url, limits, [&body](std::string_view piece) { body += piece; });
    if (!got) {
        return fail(std::move(got.error()));
    }
    return body;
}

Result<void> https_get_to_file(asio::ssl::context& tls, std::string_view url, const HttpsGetLimits& limits,
                               int fd) {
    return get_following_redirects(tls, url, limits, [fd](std::string_view piece) {
        while (!piece.empty()) {
            // write may take fewer bytes than offered, so the rest is offered again until the
            // piece is used up. An interrupted call is simply repeated. On failure the bytes
            // already written stay in the file, and `fd` remains open for the caller to deal with.
            const ssize_t written = ::write(fd, piece.data(), piece.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                throw std::runtime_error("could not write the download: " +
                                         std::generic_category().message(errno));
            }
            piece.remove_prefix(static_cast<std::size_t>(written));
        }
    });
}

}  // namespace tarvik::platform

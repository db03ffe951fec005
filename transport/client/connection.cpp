#include "transport/client/connection.hpp"

#include <algorithm>
#include <cctype>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/base/url/url.hpp"
#include "transport/client/watchdog.hpp"

namespace tarvik::transport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

bool is_token_char(unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_header_name(std::string_view name) {
    return !name.empty() &&
           std::ranges::all_of(name, [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool is_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

bool is_dns_name(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    if (host.back() == '.') {
        host.remove_suffix(1);
    }
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_') {
                return false;
            }
        }
        start = dot + 1;
    }
    return true;
}

bool is_read_end(const boost::system::error_code& error) {
    return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

template <class NextLayer>
class BeastSessionSocket final : public SessionSocket {
  public:
    template <class... Args>
    explicit BeastSessionSocket(Args&&... args) : ws_(std::forward<Args>(args)...) {}

    tcp::socket& tcp_socket() { return beast::get_lowest_layer(ws_); }
    websocket::stream<NextLayer>& ws() { return ws_; }

    void set_control_handler(std::function<void(ControlFrame)> handler) override {
        ws_.control_callback(
            [handler = std::move(handler)](websocket::frame_type kind, beast::string_view payload) {
                if (kind == websocket::frame_type::ping) {
                    handler(ControlFrame{ControlFrame::Kind::ping, std::string(payload)});
                } else if (kind == websocket::frame_type::pong) {
                    handler(ControlFrame{ControlFrame::Kind::pong, std::string(payload)});
                }
            });
    }

    asio::awaitable<Incoming> read(std::size_t max_bytes) override {
        beast::flat_buffer buffer;
        std::uint64_t size_bytes = 0;
        bool oversized = false;
        do {
            constexpr std::size_t read_chunk_bytes = 64 * 1024;
            auto [error, read_bytes] = co_await ws_.async_read_some(buffer, read_chunk_bytes, use_tuple);
            if (error == websocket::error::closed) {
                const auto& reason = ws_.reason();
                if (reason.code == websocket::close_code::none) {
                    co_return CloseReceived{};
                }
                co_return CloseReceived{CloseFrame{static_cast<std::uint16_t>(reason.code),
                                                   std::string(reason.reason.data(), reason.reason.size())}};
            }
            if (is_read_end(error)) {
                co_return StreamEnded{};
            }
            if (error) {
                co_return ReadFailed{error.message()};
            }
            size_bytes += read_bytes;
            if (size_bytes > max_bytes) {
                oversized = true;
                buffer.clear();
            }
        } while (!ws_.is_message_done());
        if (oversized) {
            co_return OversizedReceived{ws_.got_text(), size_bytes};
        }
        if (!ws_.got_text()) {
            co_return BinaryReceived{size_bytes};
        }
        co_return TextReceived{beast::buffers_to_string(buffer.data())};
    }

    asio::awaitable<boost::system::error_code> write(const OutgoingMessage& message) override {
        boost::system::error_code error;
        switch (message.kind) {
            case OutgoingMessage::Kind::text:
            case OutgoingMessage::Kind::binary: {
                ws_.text(message.kind == OutgoingMessage::Kind::text);
                std::tie(error, std::ignore) =
                    co_await ws_.async_write(asio::buffer(message.payload), use_tuple);
                break;
            }
            case OutgoingMessage::Kind::ping: {
                websocket::ping_data payload;
                payload.assign(message.payload.data(), std::min(message.payload.size(), payload.max_size()));
                std::tie(error) = co_await ws_.async_ping(payload, use_tuple);
                break;
            }
        }
        co_return error;
    }

    asio::awaitable<void> close() override {
        co_await ws_.async_close(websocket::close_code::normal, use_tuple);
    }

    void shut_down() override {
        boost::system::error_code ignored;
        tcp_socket().close(ignored);
    }

  private:
    websocket::stream<NextLayer> ws_;
};

using PlainSocket = BeastSessionSocket<tcp::socket>;
using TlsSocket = BeastSessionSocket<asio::ssl::stream<tcp::socket>>;

std::optional<std::string> set_server_name(SSL* ssl, const std::string& host) {
    boost::system::error_code not_ip;
    asio::ip::make_address(host, not_ip);
    if (!not_ip) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1) {
            return "invalid server address " + host;
        }
        return std::nullopt;
    }
    if (!is_dns_name(host)) {
        return "invalid server name " + host;
    }
    if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1 || SSL_set1_host(ssl, host.c_str()) != 1) {
        return "invalid server name " + host;
    }
    return std::nullopt;
}

// Runs one attempt on a socket that exists already, so the watchdog can shut it.
template <class Socket>
asio::awaitable<std::optional<OpenFailure>> run_attempt(Socket& socket, asio::any_io_executor executor,
                                                        const SessionTarget& target,
                                                        const TransportConfig& config,
                                                        bool with_extra_headers) {
    tcp::resolver resolver(executor);
    auto [resolve_error, endpoints] = co_await resolver.async_resolve(target.host, target.port, use_tuple);
    if (resolve_error) {
        co_return OpenFailure{resolve_error.message(), std::nullopt};
    }
    if (endpoints.empty()) {
        co_return OpenFailure{"could not resolve to any address", std::nullopt};
    }
    auto [connect_error, endpoint] = co_await asio::async_connect(socket.tcp_socket(), endpoints, use_tuple);
    if (connect_error) {
        co_return OpenFailure{connect_error.message(), std::nullopt};
    }
    boost::system::error_code option_error;
    socket.tcp_socket().set_option(tcp::no_delay(true), option_error);
    if (option_error) {
        co_return OpenFailure{option_error.message(), std::nullopt};
    }
    if constexpr (std::is_same_v<Socket, TlsSocket>) {
        if (auto bad_name = set_server_name(socket.ws().next_layer().native_handle(), target.host)) {
            co_return OpenFailure{*bad_name, std::nullopt};
        }
        auto [tls_error] =
            co_await socket.ws().next_layer().async_handshake(asio::ssl::stream_base::client, use_tuple);
        if (tls_error) {
            co_return OpenFailure{tls_error.message(), std::nullopt};
        }
    }
    if (with_extra_headers) {
        socket.ws().set_option(websocket::stream_base::decorator(
            [&headers = config.extra_headers](websocket::request_type& request) {
                for (const auto& [name, value] : headers) {
                    request.set(name, value);
                }
            }));
    }
    websocket::response_type response;
    auto [upgrade_error] =
        co_await socket.ws().async_handshake(response, target.host_header, target.request_target, use_tuple);
    if (upgrade_error == websocket::error::upgrade_declined) {
        co_return OpenFailure{
            "HTTP error: " + std::to_string(response.result_int()) + " " + std::string(response.reason()),
            response.result_int()};
    }
    if (upgrade_error) {
        co_return OpenFailure{upgrade_error.message(), std::nullopt};
    }
    socket.ws().auto_fragment(false);
    socket.ws().read_message_max(std::numeric_limits<std::uint64_t>::max());
    co_return std::nullopt;
}

}  // namespace

Result<SessionTarget> parse_session_target(std::string_view url) {
    auto parsed = parse_url(url);
    if (!parsed) {
        return fail("invalid address: " + parsed.error());
    }
    // Only the schemes as written in lower case: "WS://" is no session address.
    if ((parsed->scheme != "ws" && parsed->scheme != "wss") || !url.starts_with(parsed->scheme)) {
        return fail("unsupported scheme " + std::string(url.substr(0, url.find(':'))) + " (only ws and wss)");
    }
    SessionTarget target;
    target.secure = parsed->scheme == "wss";
    if (!parsed->host) {
        return fail("invalid address: empty host");
    }
    target.host = *parsed->host;
    target.port = parsed->port.value_or(target.secure ? "443" : "80");
    // The service may read its query and Host as written, so neither is re-escaped nor lower-cased.
    target.host_header = parsed->host_and_port;
    target.request_target = parsed->target_as_written;
    return target;
}

std::string close_text(const std::optional<CloseFrame>& frame) {
    if (!frame) {
        return "closed by server";
    }
    return "closed by server (" + std::to_string(frame->code) + "): " + frame->reason;
}

asio::awaitable<std::expected<std::unique_ptr<SessionSocket>, OpenFailure>> open_socket(
    asio::any_io_executor executor, const TransportConfig& config, const platform::TlsClientConfig& tls,
    bool with_extra_headers, std::chrono::steady_clock::time_point deadline) {
    auto target = parse_session_target(config.url);
    if (!target) {
        co_return std::unexpected(OpenFailure{target.error(), std::nullopt});
    }
    if (with_extra_headers) {
        for (const auto& [name, value] : config.extra_headers) {
            if (!is_header_name(name)) {
                co_return std::unexpected(
                    OpenFailure{"invalid HTTP header name \"" + name + "\"", std::nullopt});
            }
            if (!is_header_value(value)) {
                co_return std::unexpected(OpenFailure{"invalid HTTP header value for " + name, std::nullopt});
            }
        }
    }
    auto attempt = [&]<class Socket>(std::unique_ptr<Socket> socket)
        -> asio::awaitable<std::expected<std::unique_ptr<SessionSocket>, OpenFailure>> {
        std::optional<OpenFailure> failure;
        {
            Watchdog watchdog(executor, deadline, [raw = socket.get()] { raw->shut_down(); });
            failure = co_await run_attempt(*socket, executor, *target, config, with_extra_headers);
            if (watchdog.fired()) {
                failure = OpenFailure{"deadline passed", std::nullopt};
            }
        }
        if (failure) {
            socket->shut_down();
            co_return std::unexpected(std::move(*failure));
        }
        co_return std::unique_ptr<SessionSocket>(std::move(socket));
    };
    if (target->secure) {
        if (!tls) {
            co_return std::unexpected(OpenFailure{"no TLS configuration", std::nullopt});
        }
        co_return co_await attempt(std::make_unique<TlsSocket>(executor, *tls));
    }
    co_return co_await attempt(std::make_unique<PlainSocket>(executor));
}

asio::awaitable<std::expected<std::unique_ptr<SessionSocket>, ConnectFailure>> connect_socket(
    asio::any_io_executor executor, const TransportConfig& config, const platform::TlsClientConfig& tls,
    std::chrono::steady_clock::time_point deadline) {
    const bool with_headers = !config.extra_headers.empty();
    auto opened = co_await open_socket(executor, config, tls, with_headers, deadline);
    if (!opened && with_headers && opened.error().http_status) {
        opened = co_await open_socket(executor, config, tls, false, deadline);
    }
    if (opened) {
        co_return std::move(*opened);
    }
    const bool timed_out = std::chrono::steady_clock::now() >= deadline;
    co_return std::unexpected(ConnectFailure{"connect: " + opened.error().text, timed_out});
}

}  // namespace tarvik::transport

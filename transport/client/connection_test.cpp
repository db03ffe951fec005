#include "transport/client/connection.hpp"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>

namespace tarvik::transport {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

TEST(SessionTarget, ParsesWebSocketAddresses) {
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        const char* port;
        const char* host_header;
        const char* request_target;
    };
    const Case cases[] = {
        {"ws://example.org", false, "example.org", "80", "example.org", "/"},
        {"wss://example.org/v1/session", true, "example.org", "443", "example.org", "/v1/session"},
        {"ws://user:pw@example.org:8080/s?a=1&session=x%20", false, "example.org", "8080", "example.org:8080",
         "/s?a=1&session=x%20"},
        {"ws://[::1]:9000?session=s", false, "::1", "9000", "[::1]:9000", "/?session=s"},
        {"wss://h/p#fragment", true, "h", "443", "h", "/p"},
        // Query and Host as written: no escapes added to |, {} or letters beyond ASCII, no case changed.
        {"wss://Api.Example.ORG/s?q=a|b{c}\xc3\xa9&session=x%2F1", true, "api.example.org", "443",
         "Api.Example.ORG", "/s?q=a|b{c}\xc3\xa9&session=x%2F1"},
    };
    for (const auto& c : cases) {
        auto target = parse_session_target(c.url);
        ASSERT_TRUE(target) << c.url << ": " << target.error();
        EXPECT_EQ(target->secure, c.secure) << c.url;
        EXPECT_EQ(target->host, c.host) << c.url;
        EXPECT_EQ(target->port, c.port) << c.url;
        EXPECT_EQ(target->host_header, c.host_header) << c.url;
        EXPECT_EQ(target->request_target, c.request_target) << c.url;
    }
    for (const char* bad : {"WS://example.org", "http://example.org", "example.org", "ws://", "ws://:80/",
                            "ws://user@/", "ws://h:99999/", "ws://h/a b", "ws://[::1/", "ws://h/s?q=%zz",
                            "ws://h/s?q=100%", "", "javascript:alert(1)", "file:///etc/passwd", "ws:/path"}) {
        EXPECT_FALSE(parse_session_target(bad)) << bad;
    }
}

TEST(CloseText, DescribesTheServersClose) {
    EXPECT_EQ(close_text(std::nullopt), "closed by server");
    EXPECT_EQ(close_text(CloseFrame{1001, "going away"}), "closed by server (1001): going away");
    EXPECT_EQ(close_text(CloseFrame{4001, ""}), "closed by server (4001): ");
    EXPECT_EQ(close_text(CloseFrame{4999, "x"}), "closed by server (4999): x");
}

// A TCP server that records each request head and answers with a fixed response (or never).
class ScriptedHttpServer {
  public:
    explicit ScriptedHttpServer(std::string response) : response_(std::move(response)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedHttpServer() {
        context_.stop();
        thread_.join();
    }
    std::string url(std::string_view path) const {
        return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + std::string(path);
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void serve() {
        asio::co_spawn(context_, accept_loop(), asio::detached);
        context_.run();
    }
    asio::awaitable<void> accept_loop() {
        while (true) {
            auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
            if (error) {
                co_return;
            }
            std::string head;
            auto [read_error, size] = co_await asio::async_read_until(
                socket, asio::dynamic_buffer(head), "\r\n\r\n", asio::as_tuple(asio::use_awaitable));
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(head.substr(0, size));
            }
            if (response_.empty()) {
                held_.push_back(std::move(socket));  // never answers
                continue;
            }
            co_await asio::async_write(socket, asio::buffer(response_), asio::as_tuple(asio::use_awaitable));
        }
    }

    std::string response_;
    asio::io_context context_;
    tcp::acceptor acceptor_{context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::vector<tcp::socket> held_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

std::expected<std::unique_ptr<SessionSocket>, ConnectFailure> connect_now(
    const TransportConfig& config, std::chrono::milliseconds limit = 5s) {
    asio::io_context context;
    std::optional<std::expected<std::unique_ptr<SessionSocket>, ConnectFailure>> outcome;
    asio::co_spawn(
        context,
        connect_socket(context.get_executor(), config, nullptr, std::chrono::steady_clock::now() + limit),
        [&](std::exception_ptr, auto result) { outcome = std::move(result); });
    context.run();
    return std::move(*outcome);
}

constexpr const char* forbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST(ConnectSocket, RefusedUpgradeWithExtraHeadersIsTriedOnceMoreWithoutThem) {
    ScriptedHttpServer server(forbidden);
    TransportConfig config;
    config.url = server.url("/v1/session?a=b&session=s%2F1");
    config.extra_headers = {{"X-Trace", "1"}, {"Host", "example.org"}, {"X-Trace", "2"}};
    auto outcome = connect_now(config);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "connect: HTTP error: 403 Forbidden");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("GET /v1/session?a=b&session=s%2F1 HTTP/1.1\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("X-Trace: 2\r\n"), std::string::npos) << requests[0];
    EXPECT_EQ(requests[0].find("X-Trace: 1"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("Host: example.org\r\n"), std::string::npos) << requests[0];
    EXPECT_EQ(requests[1].find("X-Trace"), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find("Host: 127.0.0.1:"), std::string::npos) << requests[1];
}

TEST(ConnectSocket, SendsTheQueryAndHostAsWritten) {
    ScriptedHttpServer server(forbidden);
    TransportConfig config;
    const std::string port = server.url("").substr(std::string_view("ws://127.0.0.1:").size());
    config.url = "ws://LocalHost:" + port + "/v1/s?q=a|b{c}\xc3\xa9&session=s%2F1";
    (void)connect_now(config);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /v1/s?q=a|b{c}\xc3\xa9&session=s%2F1 HTTP/1.1\r\n"))
        << requests[0];
    EXPECT_NE(requests[0].find("Host: LocalHost:" + port + "\r\n"), std::string::npos) << requests[0];
}

TEST(ConnectSocket, WithoutExtraHeadersARefusedUpgradeIsFinal) {
    ScriptedHttpServer server(forbidden);
    TransportConfig config;
    config.url = server.url("/s");
    auto outcome = connect_now(config);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ConnectSocket, InvalidHeaderFailsBeforeConnecting) {
    ScriptedHttpServer server(forbidden);
    for (const auto& header :
         {std::pair<std::string, std::string>{"Bad Name", "v"}, {"X-Ok", "line\nbreak"}, {"X-Ok", "\x7f"}}) {
        TransportConfig config;
        config.url = server.url("/s");
        config.extra_headers = {header};
        auto outcome = connect_now(config);
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().text.starts_with("connect: invalid HTTP header")) << outcome.error().text;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(ConnectSocket, RefusedTcpConnectionIsNotRetried) {
    std::uint16_t closed_port = 0;
    {
        asio::io_context context;
        tcp::acceptor probe(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        closed_port = probe.local_endpoint().port();
    }
    TransportConfig config;
    config.url = "ws://127.0.0.1:" + std::to_string(closed_port) + "/s";
    config.extra_headers = {{"X-Trace", "1"}};
    auto outcome = connect_now(config);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().text.starts_with("connect: ")) << outcome.error().text;
    EXPECT_FALSE(outcome.error().timed_out);
}

TEST(ConnectSocket, ServiceThatNeverAnswersRunsIntoTheDeadline) {
    ScriptedHttpServer server("");
    TransportConfig config;
    config.url = server.url("/s");
    auto outcome = connect_now(config, 200ms);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().timed_out);
}

// A WebSocket peer written from RFC 6455 on a bare socket, so the test sees the handshake keys and the frame
// masks exactly as they come over the wire.
class RawWebSocketPeer {
  public:
    RawWebSocketPeer() {
        thread_ = std::thread([this] {
            asio::co_spawn(context_, accept_loop(), asio::detached);
            context_.run();
        });
    }
    ~RawWebSocketPeer() {
        context_.stop();
        thread_.join();
    }
    std::string url() const {
        return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/s";
    }
    // Waits (bounded) until `count` masked frames have arrived.
    std::vector<std::uint32_t> masks(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, 30s, [&] { return masks_.size() >= count; });
        return masks_;
    }
    std::vector<std::string> keys() {
        std::lock_guard lock(mutex_);
        return keys_;
    }

  private:
    static std::string accept_value(const std::string& key) {
        const std::string keyed = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(keyed.data()), keyed.size(), digest);
        unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
        EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
        return reinterpret_cast<const char*>(encoded);
    }
    static std::size_t payload_size(const std::string& frame) {
        return static_cast<unsigned char>(frame[1]) & 0x7fu;
    }
    asio::awaitable<void> accept_loop() {
        while (true) {
            auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
            if (error) {
                co_return;
            }
            asio::co_spawn(context_, serve(std::move(socket)), asio::detached);
        }
    }
    asio::awaitable<void> serve(tcp::socket socket) {
        constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
        std::string buffer;
        auto [error, head_size] =
            co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer), "\r\n\r\n", use_tuple);
        if (error) {
            co_return;
        }
        const std::string field = "Sec-WebSocket-Key: ";
        const std::size_t at = buffer.find(field);
        const std::string key = buffer.substr(at + field.size(), buffer.find("\r\n", at) - at - field.size());
        buffer.erase(0, head_size);
        {
            std::lock_guard lock(mutex_);
            keys_.push_back(key);
        }
        const std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
            accept_value(key) + "\r\n\r\n";
        co_await asio::async_write(socket, asio::buffer(answer), use_tuple);
        while (true) {  // frames of under 126 bytes, as the test sends them
            auto [read_error, read_size] = co_await asio::async_read(socket, asio::dynamic_buffer(buffer),
                                                                     asio::transfer_at_least(1), use_tuple);
            if (read_error) {
                co_return;
            }
            while (buffer.size() >= 2 && buffer.size() >= 6 + payload_size(buffer)) {
                EXPECT_TRUE(buffer[1] & 0x80) << "a client frame without a mask";
                std::uint32_t mask = 0;
                std::memcpy(&mask, buffer.data() + 2, 4);
                buffer.erase(0, 6 + payload_size(buffer));
                std::lock_guard lock(mutex_);
                masks_.push_back(mask);
                arrived_.notify_all();
            }
        }
    }

    asio::io_context context_;
    tcp::acceptor acceptor_{context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> keys_;
    std::vector<std::uint32_t> masks_;
    std::thread thread_;
};

// Handshake keys and frame masks must not repeat across frames or connections of one process (RFC 6455 5.3).
TEST(ConnectSocket, EveryHandshakeKeyAndFrameMaskIsFresh) {
    RawWebSocketPeer peer;
    TransportConfig config;
    config.url = peer.url();
    constexpr std::size_t connections = 12;
    constexpr std::size_t frames_each = 12;
    for (std::size_t c = 0; c < connections; ++c) {
        asio::io_context context;
        asio::co_spawn(
            context,
            [&]() -> asio::awaitable<void> {
                auto socket = co_await connect_socket(co_await asio::this_coro::executor, config, nullptr,
                                                      std::chrono::steady_clock::now() + 10s);
                EXPECT_TRUE(socket) << socket.error().text;
                if (!socket) {
                    co_return;
                }
                const OutgoingMessage frame{OutgoingMessage::Kind::binary, "12345678"};
                for (std::size_t f = 0; f < frames_each; ++f) {
                    EXPECT_FALSE(co_await (*socket)->write(frame));
                }
                (*socket)->shut_down();
            },
            asio::detached);
        context.run();
    }
    const auto masks = peer.masks(connections * frames_each);
    ASSERT_EQ(masks.size(), connections * frames_each);
    // 144 draws of 32 random bits collide with odds of about 2 in a million.
    EXPECT_EQ(std::set(masks.begin(), masks.end()).size(), masks.size());
    const auto keys = peer.keys();
    ASSERT_EQ(keys.size(), connections);
    EXPECT_EQ(std::set(keys.begin(), keys.end()).size(), keys.size());
    for (const auto& key : keys) {
        EXPECT_EQ(key.size(), 24u) << key;  // 16 bytes in base64
    }
}

}  // namespace
}  // namespace tarvik::transport

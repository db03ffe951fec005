#include "transport/client/connection.hpp"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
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
                            "ws://user@/", "ws://h:99999/", "ws://h/a b", "ws://[::1/"}) {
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

}  // namespace
}  // namespace tarvik::transport

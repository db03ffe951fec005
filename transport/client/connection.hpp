#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "platform/base/result/result.hpp"
#include "platform/base/tls/tls_config.hpp"
#include "transport/client/outgoing_message.hpp"
#include "transport/client/transport_config.hpp"

namespace tarvik::transport {

// Where a session address points: parsed from "ws://" or "wss://" addresses only.
struct SessionTarget {
    bool secure = false;
    std::string host;            // for name resolution and the TLS name check (no brackets)
    std::string port;            // decimal
    std::string host_header;     // the authority without user information
    std::string request_target;  // path and query, sent as they stand
};

Result<SessionTarget> parse_session_target(std::string_view url);

struct CloseFrame {
    std::uint16_t code = 0;
    std::string reason;
};

// "closed by server" without a close code, else "closed by server ({code}): {reason}".
std::string close_text(const std::optional<CloseFrame>& frame);

// What one read of the socket yields. Pings and pongs arrive through the control handler instead,
// because the WebSocket layer reports them in the middle of a read.
struct TextReceived {
    std::string text;
};
struct BinaryReceived {
    std::uint64_t size_bytes = 0;
};
struct OversizedReceived {  // a message above the size cap, read and thrown away
    bool text = false;
    std::uint64_t size_bytes = 0;
};
struct CloseReceived {
    std::optional<CloseFrame> frame;  // none: the close carried no code
};
struct StreamEnded {};
struct ReadFailed {
    std::string text;
};
using Incoming =
    std::variant<TextReceived, BinaryReceived, OversizedReceived, CloseReceived, StreamEnded, ReadFailed>;

struct ControlFrame {
    enum class Kind { ping, pong };
    Kind kind = Kind::ping;
    std::string payload;
};

// An open WebSocket over TCP or TLS. Use it from one strand: at most one read and one write (a
// message, a ping or the close) in flight at a time.
class SessionSocket {
  public:
    virtual ~SessionSocket() = default;

    // Called for every ping and pong frame while a read is in flight.
    virtual void set_control_handler(std::function<void(ControlFrame)> handler) = 0;
    // Reads one whole message; messages above max_bytes are consumed and reported as oversized.
    virtual boost::asio::awaitable<Incoming> read(std::size_t max_bytes) = 0;
    virtual boost::asio::awaitable<boost::system::error_code> write(const OutgoingMessage& message) = 0;
    // Sends a close frame and waits for the peer's; bound it with a deadline and shut_down.
    virtual boost::asio::awaitable<void> close() = 0;
    // Closes the TCP connection at once; every pending operation completes with an error.
    virtual void shut_down() = 0;
};

struct ConnectFailure {
    std::string text;        // "connect: ..."
    bool timed_out = false;  // the deadline passed first
};

// One attempt: TCP (Nagle off), TLS for "wss", the upgrade with or without the extra headers.
// The text of a failure is the client's own description, without a prefix. `http_status` is set
// when the service answered the upgrade with another status than 101.
struct OpenFailure {
    std::string text;
    std::optional<unsigned> http_status;
};
boost::asio::awaitable<std::expected<std::unique_ptr<SessionSocket>, OpenFailure>> open_socket(
    boost::asio::any_io_executor executor, const TransportConfig& config,
    const platform::TlsClientConfig& tls, bool with_extra_headers,
    std::chrono::steady_clock::time_point deadline);

// One or two open_socket attempts (the second without extra headers after an HTTP refusal), both
// within the deadline.
boost::asio::awaitable<std::expected<std::unique_ptr<SessionSocket>, ConnectFailure>> connect_socket(
    boost::asio::any_io_executor executor, const TransportConfig& config,
    const platform::TlsClientConfig& tls, std::chrono::steady_clock::time_point deadline);

}  // namespace tarvik::transport

// One WebSocket message the session task sends: the only type for an outgoing frame.
#pragma once

#include <string>

namespace tarvik::transport {

struct OutgoingMessage {
    enum class Kind { text, binary, ping };
    Kind kind = Kind::text;
    std::string payload;  // JSON for text, Ogg pages for binary, the 8-byte sequence for a ping
};

}  // namespace tarvik::transport

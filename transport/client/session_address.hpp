#pragma once

#include <string>
#include <string_view>

namespace tarvik::transport {

// The session WebSocket address: the given address with "session=" and the session id added to its
// query ('?' or '&' as needed), ahead of any fragment. The id is percent-encoded, so ordinary ids
// (letters, digits, '-', '.', '_', '~') go out unchanged and no id can add keys of its own.
std::string session_address(std::string_view session_url, std::string_view session_id);

}  // namespace tarvik::transport

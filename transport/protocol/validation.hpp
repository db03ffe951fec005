#pragma once

// The one entry point for a text frame from the session service: read the message, insist that nothing but
// white space follows it, then check its contents (non-empty texts, lengths in UTF-16 code units, list sizes,
// the catch-up windows, source links and icons). The first broken rule is the one error text; a valid message
// comes back as it was read. All functions are pure and thread-safe.

#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"
#include "transport/protocol/server_message.hpp"

namespace tarvik::protocol {

Result<ServerMessage> parse_server_message(std::string_view frame);

// A card's also list: absent, or one or two entries with non-empty context and answer and no empty key.
Result<void> validate_card_also(const std::optional<std::vector<CardAlso>>& also);
// A card's source: absent, or an http(s) url of at most 2000, a title of at most 300 and, when given, a PNG
// data URL icon of at most 16000 (lengths in UTF-16 code units).
Result<void> validate_web_source(const std::optional<WebSource>& source);
// A catch-up's alerts: none with an empty text.
Result<void> validate_alert_texts(const std::vector<Fragment>& alerts);

// "https://" or "http://" (either in any case) followed by at least one character and no white space.
bool is_http_link(std::string_view url);
// "data:image/png;base64," followed by base64 characters, any "=" at the end ignored, at least one before
// them.
bool is_png_data_url(std::string_view text);

}  // namespace tarvik::protocol

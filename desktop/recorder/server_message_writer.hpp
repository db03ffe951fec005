// A validated service message written again for the student's windows ("session://message"): one compact
// JSON object, "type" first and the fields in declaration order, absent optional fields left out, nullable
// fields written as null, unknown keys of the original gone.
#pragma once

#include <string>

#include "platform/result/result.hpp"
#include "transport/protocol/server_message.hpp"

namespace tarvik::recorder {

// Fails only for a text that is not UTF-8 (which validation does not let through).
Result<std::string> serialize_server_message(const protocol::ServerMessage& message);

}  // namespace tarvik::recorder

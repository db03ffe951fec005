// Fuzzes the session service's frame reader: it must never crash, hang or leak on any input, and what it
// accepts must be JSON that an independent parser accepts too.
#include <boost/json/parser.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transport/protocol/validation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view frame(reinterpret_cast<const char*>(data), size);
    auto message = tarvik::protocol::parse_server_message(frame);
    if (!message) {
        if (message.error().empty()) {
            std::abort();  // every refusal names its reason
        }
        return 0;
    }
    boost::json::parse_options options;
    options.max_depth = 127;
    boost::json::parser parser(boost::json::storage_ptr(), options);
    boost::system::error_code error;
    parser.write(frame.data(), frame.size(), error);
    if (error) {
        std::abort();  // accepted a frame that is not one JSON value
    }
    if (tarvik::protocol::parse_server_message(frame) != message) {
        std::abort();  // reading is not a pure function of the frame
    }
    return 0;
}

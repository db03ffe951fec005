#include "encode/encode_error.hpp"

#include <opus.h>

namespace tarvik::encode {

namespace {
constexpr int kUnknownOpusError = -8;
}

EncodeError opus_call_failed(std::string function, int code) {
    const bool named = code <= OPUS_BAD_ARG && code >= OPUS_ALLOC_FAIL;
    return EncodeError{OpusCallFailed{std::move(function), named ? code : kUnknownOpusError}};
}

std::string EncodeError::display() const {
    if (const auto* opus = std::get_if<OpusCallFailed>(&reason)) {
        return "opus: " + opus->function + ": " + opus_strerror(opus->code);
    }
    const auto& count = std::get<SampleCountMismatch>(reason);
    return "expected " + std::to_string(count.expected) + " samples, got " + std::to_string(count.got);
}

}  // namespace tarvik::encode

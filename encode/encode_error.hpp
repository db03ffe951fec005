// Why encoding a chunk failed: a libopus call that answered an error, or a chunk of the wrong length.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace tarvik::encode {

// A libopus call failed. `function` is the call's label: "opus_encoder_create", "opus_encode", or
// "opus_encoder_ctl(" + the request's libopus name + ")", e.g. "opus_encoder_ctl(OPUS_SET_BITRATE_REQUEST)".
// libopus codes -1 to -7 are kept; any other code is stored as -8, which libopus calls "unknown error".
struct OpusCallFailed {
    std::string function;
    int code;
    bool operator==(const OpusCallFailed&) const = default;
};

struct SampleCountMismatch {
    std::size_t expected;
    std::size_t got;
    bool operator==(const SampleCountMismatch&) const = default;
};

struct EncodeError {
    std::variant<OpusCallFailed, SampleCountMismatch> reason;

    // "opus: {function}: {libopus's text for the code}" or "expected {expected} samples, got {got}".
    std::string display() const;
    bool operator==(const EncodeError&) const = default;
};

// An OpusCallFailed error for `code`, folded into the range libopus names.
EncodeError opus_call_failed(std::string function, int code);

}  // namespace tarvik::encode

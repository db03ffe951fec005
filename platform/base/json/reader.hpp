#pragma once

// Strict JSON reading: RFC 8259 only (no comments, no trailing commas, UTF-8 checked), a nesting limit
// checked before each array or object is entered, and error texts that end in " at line {line} column
// {column}".
//
// Positions: {line} counts from 1; {column} counts the bytes of that line up to and including the byte where
// reading stopped (the byte is counted), so a fault at the very first byte is column 1 and the end of an
// empty text is column 0.
//
// All functions are pure and may be called from any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::json {

struct ReadOptions {
    // Levels of nesting allowed, the outermost value counting as one. Entering one more fails with
    // "recursion limit exceeded".
    std::size_t max_levels = 127;
};

// Reads exactly one JSON value; white space may follow it, anything else fails with "trailing characters".
Result<Value> read(std::string_view text, const ReadOptions& options = {});

// Receives the top level of a value piece by piece, each as soon as it is complete, so that a caller can
// decide on an early member before the rest of the text is read (and before a later fault in it is reported).
// An error text returned from any call stops reading; it gets the position where reading stopped.
class TopLevelVisitor {
  public:
    virtual ~TopLevelVisitor() = default;
    // The top-level value is an object and this member's key was read; its value has not been read yet.
    virtual Result<void> on_key(std::string_view key) = 0;
    // A member of the top-level object (after on_key) or an element of the top-level array starts an object
    // or an array; its contents have not been read yet.
    virtual Result<void> on_container_start(bool is_object) {
        (void)is_object;
        return {};
    }
    // A whole member of the top-level object.
    virtual Result<void> on_member(std::string&& key, Value&& value) = 0;
    // A whole element of the top-level array.
    virtual Result<void> on_element(Value&& value) = 0;
    // The top-level object or array closed.
    virtual Result<void> on_end() = 0;
    // The top-level value is neither an object nor an array.
    virtual Result<void> on_scalar(Value&& value) = 0;
};

// Reads one JSON value from the start of text and hands its top level to the visitor. On success, returns the
// number of bytes read: the value and the white space after it. Whatever follows is the caller's to judge
// (see trailing_characters_error).
Result<std::size_t> read_top_level(std::string_view text, TopLevelVisitor& visitor,
                                   const ReadOptions& options = {});

// "{what} at line {line} column {column}" for a fault at byte offset of text (offset == size: the end of
// text).
std::string error_at(std::string_view what, std::string_view text, std::size_t offset);

// The error for text that follows a value: "trailing characters at line {line} column {column}".
std::string trailing_characters_error(std::string_view text, std::size_t offset);

}  // namespace tarvik::json

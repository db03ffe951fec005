/*
 * Builds JSON text by appending to one string. Keys and values first pass through separate, which
 * adds a comma when needs_comma_ says a value precedes them at the same level. Strings go through
 * append_quoted, whose verdict on UTF-8 gathers in invalid_utf8_ and is reported only by finish.
 * Callers pair the brackets and put a key before each object member themselves.
 */
#include "platform/base/json/writer.hpp"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace tarvik::json {
namespace {

// Length of the well-formed UTF-8 sequence at the start of bytes (which holds at least one byte), or 0.
std::size_t utf8_sequence_length(std::string_view bytes) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Checks the bound first, so a sequence cut off by the end of the text counts as malformed.
    auto continuation = [&](std::size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    // Leads C0 and C1 are left out because they could only start overlong forms of ASCII
    // characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The checks below read byte(1) directly, without the bound check in continuation.
        if (bytes.size() < 2) {
            return 0;
        }
        // No overlong forms and no UTF-16 surrogates.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F)) {
            // E0 9F would encode something below U+0800, and ED A0 starts the surrogates at
            // U+D800.
            return 0;
        }
        return continuation(1) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (bytes.size() < 2) {
            return 0;
        }
        // No overlong forms and nothing above U+10FFFF.
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
            return 0;
        }
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    }
    // Reached by stray continuation bytes, C0, C1 and F5 upward.
    return 0;
}

// The letter of a two-character escape (\n and the like), or 0 for a \u00XX escape.
char short_escape(unsigned char c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return 0;
    }
}

}  // namespace

bool append_quoted(std::string& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    bool valid = true;
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy the run of bytes that need no escape in one go.
        std::size_t run = i;
        while (run < text.size()) {
            auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
                break;
            }
            ++run;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) {
            break;
        }
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t length = utf8_sequence_length(text.substr(i));
            if (length == 0) {
                valid = false;
                // Step over just the bad byte, so the loop advances and a well-formed sequence
                // right after it is still recognised.
                length = 1;
            }
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        out.push_back('\\');
        if (char letter = short_escape(c)) {
            out.push_back(letter);
        } else {
            out.append("u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        ++i;
    }
    out.push_back('"');
    return valid;
}

std::string quote(std::string_view text) {
    std::string out;
    // The validity result is dropped here; callers that need it use append_quoted.
    append_quoted(out, text);
    return out;
}

void Writer::separate() {
    if (needs_comma_) {
        out_.push_back(',');
    }
}

Writer& Writer::open(char bracket) {
    separate();
    out_.push_back(bracket);
    needs_comma_ = false;
    return *this;
}

// The closed container is itself a value of the level around it, so the flag becomes true whatever
// was inside. That is why one flag serves without a stack: in [[1],2] the inner bracket sets it
// and 2 gets its comma.
Writer& Writer::close(char bracket) {
    out_.push_back(bracket);
    needs_comma_ = true;
    return *this;
}

Writer& Writer::token(std::string_view text) {
    separate();
    out_.append(text);
    needs_comma_ = true;
    return *this;
}

Writer& Writer::begin_object() {
    return open('{');
}
Writer& Writer::end_object() {
    return close('}');
}
Writer& Writer::begin_array() {
    return open('[');
}
Writer& Writer::end_array() {
    return close(']');
}
Writer& Writer::null() {
    return token("null");
}
Writer& Writer::value(bool flag) {
    return token(flag ? "true" : "false");
}

Writer& Writer::key(std::string_view name) {
    separate();
    invalid_utf8_ |= !append_quoted(out_, name);
    out_.push_back(':');
    // The value after the colon must not get a comma.
    needs_comma_ = false;
    return *this;
}

Writer& Writer::value(std::string_view text) {
    separate();
    invalid_utf8_ |= !append_quoted(out_, text);
    needs_comma_ = true;
    return *this;
}

Writer& Writer::unsigned_number(std::uint64_t number) {
    // Room enough for both integer writers: the longest 64-bit value takes 20 characters, sign
    // included.
    char digits[24];
    auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    return token(std::string_view(digits, end - digits));
}

Writer& Writer::signed_number(std::int64_t number) {
    char digits[24];
    auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    return token(std::string_view(digits, end - digits));
}

Writer& Writer::float_number(double number) {
    if (!std::isfinite(number)) {
        return null();
    }
    separate();
    // Set here because the digits below go straight to out_ and not through token.
    needs_comma_ = true;
    if (number == 0) {
        out_.push_back('0');  // JavaScript writes -0 as 0
        return *this;
    }
    // Shortest round-trip digits and decimal exponent, then laid out the way JavaScript's Number::toString
    // does.
    char scientific[32];
    auto end =
        std::to_chars(std::begin(scientific), std::end(scientific), number, std::chars_format::scientific)
            .ptr;
    std::string_view text(scientific, end - scientific);
    if (text.front() == '-') {
        out_.push_back('-');
        text.remove_prefix(1);
    }
    std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is skipped first.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int k = static_cast<int>(digits.size());
    // The number equals 0.digits times 10^n. For 1234.5 the digits are 12345, k is 5 and n is 4.
    int n = exponent + 1;  // position of the decimal point relative to the first digit
    if (k <= n && n <= 21) {
        // Whole numbers are padded with zeros: 1e20 has k 1 and n 21, giving 1 and twenty zeros.
        // 1e21 has n 22 and takes the exponent form.
        out_.append(digits).append(n - k, '0');
    } else if (0 < n && n <= 21) {
        out_.append(digits, 0, n).append(".").append(digits, n);
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n -5, so five zeros come before the 1; 1e-7 has n -6 and falls through to
        // the exponent form.
        out_.append("0.").append(-n, '0').append(digits);
    } else {
        out_.push_back(digits[0]);
        if (k > 1) {
            // The 1 is a start position, so this appends the digits after the first: 1.5e-7 gets
            // ".5".
            out_.append(".").append(digits, 1);
        }
        out_.append(n - 1 >= 0 ? "e+" : "e-").append(std::to_string(std::abs(n - 1)));
    }
    return *this;
}

// Walks the tree recursively, so depth of nesting costs stack. Members keep their order and
// repeated keys.
Writer& Writer::value(const Value& parsed) {
    std::visit(
        [this](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                null();
            } else if constexpr (std::is_same_v<T, Float>) {
                // Using the stored text keeps 1.0 as 1.0, where float_number would write 1.
                token(held.text);
            } else if constexpr (std::is_same_v<T, Array>) {
                begin_array();
                for (const Value& element : held) {
                    value(element);
                }
                end_array();
            } else if constexpr (std::is_same_v<T, Object>) {
                begin_object();
                for (const Member& member : held) {
                    key(member.key);
                    value(member.value);
                }
                end_object();
            } else {
                value(held);
            }
        },
        parsed.storage());
    return *this;
}

// Callable only on an rvalue, as it moves the text out and ends the writer's use. An invalid
// string written at any point makes the whole text an error.
Result<std::string> Writer::finish() && {
    if (invalid_utf8_) {
        return fail("a text to write is not valid UTF-8");
    }
    return std::move(out_);
}

}  // namespace tarvik::json

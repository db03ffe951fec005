/*
 * Turns raw helper output into events in three stages. parse_tap_lines cuts the chunk at line
 * feeds and gathers partial lines in the caller's buffer; read_line decodes and trims a complete
 * line; read_tap_event parses it as JSON, finds the event type and hands the remaining fields to
 * the matching field table. A line that fails to parse does not stop the rest: it is returned as
 * an UnparsedTapLine with its text and error. The only state kept between calls is the
 * TapLineBuffer.
 */
#include "audio-capture/tap_lines.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/base/json/reader.hpp"
#include "platform/base/json/record.hpp"

namespace tarvik::capture {
namespace {

using json::Field;
using json::Presence;

// Decodes UTF-8, replacing each maximal invalid subsequence with U+FFFD (the Unicode-recommended practice).
std::string decode_lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    while (i < bytes.size()) {
        unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0, a second byte below A0 would be an overlong form of a code point under
            // U+0800.
            if (lead == 0xE0) {
                low = 0xA0;
            }
            if (lead == 0xED) {
                high = 0x9F;  // no surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After F0, a second byte below 90 would be an overlong form of a code point under
            // U+10000; after F4, one above 8F would go past U+10FFFF.
            if (lead == 0xF0) {
                low = 0x90;
            }
            if (lead == 0xF4) {
                high = 0x8F;
            }
        }
        // Counts the bytes that fit the sequence so far, 0 when the lead byte itself is invalid.
        // E2 82 followed by a quote stops at 2 of 3, so both bytes become one U+FFFD and decoding
        // resumes at the quote. A lone FF stays at 0 and still advances by one byte, which keeps
        // the loop moving.
        std::size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && i + valid < bytes.size()) {
            unsigned char next = byte(i + valid);
            bool ok = valid == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!ok) {
                break;
            }
            ++valid;
        }
        if (length != 0 && valid == length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

// Unicode White_Space code points.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the code point at `at` of valid UTF-8, returning it and its length.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    // No bounds check is made here: the text must be valid UTF-8 and `at` must be the start of a
    // code point. Callers get this from decode_lossy, which lets no truncated sequence through.
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + k])); };
    char32_t lead = b(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    if (lead < 0xE0) {
        return {((lead & 0x1F) << 6) | (b(1) & 0x3F), 2};
    }
    if (lead < 0xF0) {
        return {((lead & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3};
    }
    return {((lead & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F), 4};
}

// Returns a view into `text`, which must therefore outlive the result. Text made only of white
// space gives an empty view.
std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, length] = code_point_at(text, begin);
        if (!is_white_space(c)) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back over continuation bytes (10xxxxxx) to the lead byte, so that a multi-byte
        // space such as U+3000 is tested and removed as a whole.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!is_white_space(code_point_at(text, start).first)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

// json::field takes its reader as a template argument; these wrappers give it plain functions for
// the two unsigned widths.
Result<std::uint32_t> read_u32(json::Value&& value) {
    return json::read_unsigned<std::uint32_t>(std::move(value));
}
Result<std::uint64_t> read_u64(json::Value&& value) {
    return json::read_unsigned<std::uint64_t>(std::move(value));
}

Result<TapFormat> read_tap_format(json::Value&& value) {
    static constexpr std::array<Field<TapFormat>, 3> kFields = {
        json::field<&TapFormat::sample_rate_hz, json::read_double>("sampleRate", Presence::required),
        json::field<&TapFormat::channels, read_u32>("channels", Presence::required),
        json::field<&TapFormat::bits, read_u32>("bits", Presence::optional),
    };
    return json::read_record(std::move(value), "struct TapFormat", kFields);
}

// The order of the entries matters in the field tables: an event or format written as an array is
// matched to them by position, so moving an entry changes which value goes where.
constexpr std::array<Field<TapReady>, 3> kReadyFields = {
    json::field<&TapReady::tap_format, read_tap_format>("tapFormat", Presence::optional),
    json::field<&TapReady::output_format, read_tap_format>("outputFormat", Presence::optional),
    json::field<&TapReady::output_device_uid, json::read_string>("outputDeviceUID", Presence::optional),
};
constexpr std::array<Field<TapLevel>, 2> kLevelFields = {
    json::field<&TapLevel::peak, json::read_double>("peak", Presence::required),
    json::field<&TapLevel::frames, read_u64>("frames", Presence::required),
};
constexpr std::array<Field<TapError>, 3> kErrorFields = {
    json::field<&TapError::message, json::read_string>("message", Presence::required),
    json::field<&TapError::status, json::read_int64>("status", Presence::optional),
    json::field<&TapError::code, json::read_string>("code", Presence::optional),
};
constexpr std::array<Field<TapStopped>, 1> kStoppedFields = {
    json::field<&TapStopped::frames, read_u64>("frames", Presence::required),
};

// The index of a name here is the case number in read_variant, so both must change together.
constexpr std::array<std::string_view, 4> kTypes = {"ready", "level", "error", "stopped"};

template <class Event, std::size_t N>
Result<TapEvent> read_event(json::Value&& fields, std::string_view expected,
                            const std::array<Field<Event>, N>& list) {
    // A successful record is wrapped as the matching alternative of TapEvent; an error is passed
    // on unchanged.
    auto event = json::read_record(std::move(fields), expected, list);
    if (!event) {
        return fail(std::move(event.error()));
    }
    return TapEvent{std::move(*event)};
}

// Reads the fields of the named variant from an object (the "type" member among them is skipped as unknown)
// or from an array of the field values.
Result<TapEvent> read_variant(std::size_t type, json::Value&& fields) {
    switch (type) {
        case 0:
            return read_event(std::move(fields), "struct variant TapEvent::Ready", kReadyFields);
        case 1:
            return read_event(std::move(fields), "struct variant TapEvent::Level", kLevelFields);
        case 2:
            return read_event(std::move(fields), "struct variant TapEvent::Error", kErrorFields);
        // Index 3, "stopped": read_type returns nothing beyond the four entries of kTypes.
        default:
            return read_event(std::move(fields), "struct variant TapEvent::Stopped", kStoppedFields);
    }
}

Result<std::size_t> read_type(const json::Value& value) {
    const auto* text = value.get_if<std::string>();
    if (text == nullptr) {
        return fail(json::invalid_type(value, "variant identifier"));
    }
    // The match is exact and case-sensitive, so "Ready" is an unknown variant.
    auto found = std::ranges::find(kTypes, *text);
    if (found == kTypes.end()) {
        return fail(json::unknown_variant(*text, kTypes));
    }
    return static_cast<std::size_t>(found - kTypes.begin());
}

Result<TapEvent> read_tap_event(std::string_view text) {
    auto value = json::read(text);
    if (!value) {
        return fail(std::move(value.error()));
    }
    if (auto* members = value->get_if<json::Object>()) {
        const json::Member* type_member = nullptr;
        // Goes through all members instead of stopping at the first "type", so that a second one
        // is reported as a duplicate and the tag may stand anywhere in the object.
        for (const auto& member : *members) {
            if (member.key != "type") {
                continue;
            }
            if (type_member != nullptr) {
                return fail("duplicate field `type`");
            }
            type_member = &member;
        }
        if (type_member == nullptr) {
            return fail("missing field `type`");
        }
        // type_member points into *value, so the type has to be read before the value is moved
        // into read_variant.
        auto type = read_type(type_member->value);
        if (!type) {
            return fail(std::move(type.error()));
        }
        return read_variant(*type, std::move(*value));
    }
    if (auto* elements = value->get_if<json::Array>()) {
        if (elements->empty()) {
            return fail("invalid length 0, expected tagged enum TapEvent");
        }
        auto type = read_type(elements->front());
        if (!type) {
            return fail(std::move(type.error()));
        }
        // Removes the tag so the field values start at position 0, as the tables expect:
        // ["level",0.25,3] becomes [0.25,3], read as peak and frames.
        elements->erase(elements->begin());
        return read_variant(*type, std::move(*value));
    }
    return fail(json::invalid_type(*value, "internally tagged enum TapEvent"));
}

std::optional<TapLine> read_line(std::string_view raw) {
    // `trimmed` is a view into this string, so the line may be moved into the result only after
    // parsing is done.
    std::string line = decode_lossy(raw);
    std::string_view trimmed = trim(line);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    auto event = read_tap_event(trimmed);
    if (!event) {
        return TapLine{UnparsedTapLine{std::move(line), std::move(event.error())}};
    }
    return TapLine{std::move(*event)};
}

// What an overlong line gives: its start, to recognise it by, and why it was not read.
TapLine overlong_line(std::string_view start) {
    // The cut at 256 bytes may split a multi-byte character; decoding then turns the remnant into
    // U+FFFD.
    return UnparsedTapLine{decode_lossy(start.substr(0, 256)),
                           "line longer than " + std::to_string(TapLineBuffer::kMaxLineBytes) + " bytes"};
}

}  // namespace

std::vector<TapLine> parse_tap_lines(TapLineBuffer& buffer, std::span<const std::uint8_t> chunk) {
    std::vector<TapLine> lines;
    std::string_view rest(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    while (!rest.empty()) {
        // The piece includes its line feed when there is one; without one it is all that remains
        // of the chunk.
        std::size_t feed = rest.find('\n');
        std::string_view piece = rest.substr(0, feed == std::string_view::npos ? rest.size() : feed + 1);
        rest.remove_prefix(piece.size());
        if (buffer.dropping_long_line) {
            if (feed != std::string_view::npos) {
                buffer.dropping_long_line = false;
            }
            continue;
        }
        // The limit counts the line feed too, and a line of exactly kMaxLineBytes is still
        // accepted. The check comes before the append, so a huge piece is never copied whole; at
        // most 256 bytes of it are added, enough to fill the reported start even when nothing was
        // pending.
        if (buffer.pending.size() + piece.size() > TapLineBuffer::kMaxLineBytes) {
            buffer.pending.append(piece.substr(0, std::min<std::size_t>(piece.size(), 256)));
            lines.push_back(overlong_line(buffer.pending));
            buffer.pending.clear();
            // If the piece already held the line feed, the long line is over and the next piece
            // must be read normally.
            buffer.dropping_long_line = feed == std::string_view::npos;
            continue;
        }
        buffer.pending.append(piece);
        if (feed == std::string_view::npos) {
            break;
        }
        // Blank lines yield no value and add nothing to the result, but the buffer is still
        // cleared for the next line.
        if (auto line = read_line(buffer.pending)) {
            lines.push_back(std::move(*line));
        }
        buffer.pending.clear();
    }
    return lines;
}

}  // namespace tarvik::capture

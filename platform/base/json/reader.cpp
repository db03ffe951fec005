#include "platform/base/json/reader.hpp"

#include <locale.h>
#include <stdlib.h>
#include <boost/json/basic_parser_impl.hpp>

#include <limits>
#include <optional>
#include <vector>

namespace tarvik::json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

std::string_view view(string_view s) {
    return {s.data(), s.size()};
}

// Builds values bottom-up on a stack of open containers and hands each finished child of the outermost
// container to the visitor instead of keeping it.
class TreeBuilder {
  public:
    static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

    explicit TreeBuilder(TopLevelVisitor& visitor) : visitor_(visitor) {}

    // The visitor's error that stopped reading, if any.
    std::optional<std::string>& visitor_error() { return visitor_error_; }
    // Where a visitor's refusal points, given where the parser stopped.
    std::size_t visitor_error_offset(std::size_t stopped) const {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(stopped) + visitor_error_shift_);
    }
    // Whether the fault lies inside an object, an array or outside any container.
    enum class Context { none, object, array };
    Context context() const {
        if (open_.empty()) {
            return Context::none;
        }
        return open_.back().is_object ? Context::object : Context::array;
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_object_begin(error_code& ec) { return open(true, ec); }
    bool on_object_end(std::size_t, error_code& ec) { return close(ec); }
    bool on_array_begin(error_code& ec) { return open(false, ec); }
    bool on_array_end(std::size_t, error_code& ec) { return close(ec); }

    bool on_key_part(string_view part, std::size_t, error_code&) {
        pending_.append(view(part));
        return true;
    }
    bool on_key(string_view part, std::size_t, error_code& ec) {
        pending_.append(view(part));
        open_.back().key = std::move(pending_);
        pending_.clear();
        if (open_.size() == 1) {
            return check(visitor_.on_key(open_.back().key), ec);
        }
        return true;
    }
    bool on_string_part(string_view part, std::size_t, error_code&) {
        pending_.append(view(part));
        return true;
    }
    bool on_string(string_view part, std::size_t, error_code& ec) {
        pending_.append(view(part));
        std::string text = std::move(pending_);
        pending_.clear();
        return finish(Value(std::move(text)), ec);
    }

    bool on_number_part(string_view part, error_code&) {
        pending_.append(view(part));
        return true;
    }
    bool on_int64(std::int64_t number, string_view, error_code& ec) {
        pending_.clear();
        return finish(number < 0 ? Value(number) : Value(static_cast<std::uint64_t>(number)), ec, kNumberEnd);
    }
    bool on_uint64(std::uint64_t number, string_view, error_code& ec) {
        pending_.clear();
        return finish(Value(number), ec, kNumberEnd);
    }
    bool on_double(double number, string_view part, error_code& ec) {
        pending_.append(view(part));
        Float value{.value = number, .text = std::move(pending_)};
        pending_.clear();
        // The parser's own conversion may be off by one unit in the last place; read the text again exactly,
        // the same whatever locale the program set.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
        if (c_locale != nullptr) {
            value.value = strtod_l(value.text.c_str(), nullptr, c_locale);
        }
        return finish(Value(std::move(value)), ec, kNumberEnd);
    }

    bool on_bool(bool flag, error_code& ec) { return finish(Value(flag), ec, flag ? 3 : 4); }
    bool on_null(error_code& ec) { return finish(Value(nullptr), ec, 3); }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

  private:
    struct Open {
        bool is_object = false;
        std::string key;  // key of the member whose value is being read
        Array elements;
        Object members;
    };

    bool open(bool is_object, error_code& ec) {
        if (open_.size() == 1 && !check(visitor_.on_container_start(is_object), ec)) {
            return false;
        }
        open_.emplace_back().is_object = is_object;
        return true;
    }

    bool close(error_code& ec) {
        Open closed = std::move(open_.back());
        open_.pop_back();
        if (open_.empty()) {
            return check(visitor_.on_end(), ec);
        }
        return closed.is_object ? finish(Value(std::move(closed.members)), ec)
                                : finish(Value(std::move(closed.elements)), ec);
    }

    // The parser stops one byte past a number (at the byte that ends it), and at the first byte of a literal;
    // `to_last_byte` moves a refusal of the value from there to the value's last byte, where a refused string
    // or container is reported too.
    static constexpr std::ptrdiff_t kNumberEnd = -1;

    bool finish(Value&& value, error_code& ec, std::ptrdiff_t to_last_byte = 0) {
        if (open_.empty()) {
            return check(visitor_.on_scalar(std::move(value)), ec, to_last_byte);
        }
        Open& parent = open_.back();
        if (open_.size() == 1) {
            return parent.is_object
                       ? check(visitor_.on_member(std::move(parent.key), std::move(value)), ec, to_last_byte)
                       : check(visitor_.on_element(std::move(value)), ec, to_last_byte);
        }
        if (parent.is_object) {
            parent.members.push_back(Member{std::move(parent.key), std::move(value)});
        } else {
            parent.elements.push_back(std::move(value));
        }
        return true;
    }

    bool check(Result<void>&& outcome, error_code& ec, std::ptrdiff_t to_last_byte = 0) {
        if (outcome) {
            return true;
        }
        visitor_error_ = std::move(outcome.error());
        visitor_error_shift_ = to_last_byte;
        ec = boost::json::error::exception;
        return false;
    }

    TopLevelVisitor& visitor_;
    std::vector<Open> open_;
    std::string pending_;  // parts of the key, string or number being read
    std::optional<std::string> visitor_error_;
    std::ptrdiff_t visitor_error_shift_ =
        0;  // from where the parser stopped to the refused value's last byte
};

std::string describe_byte(unsigned char byte) {
    if (byte >= 0x80) {
        return "invalid UTF-8";
    }
    if (byte < 0x20 || byte == 0x7f) {
        constexpr std::string_view hex = "0123456789abcdef";
        return std::string("unexpected control character \\u00") + hex[byte >> 4] + hex[byte & 15];
    }
    return std::string("unexpected character `") + static_cast<char>(byte) + "`";
}

// Boost.JSON reports a high-surrogate escape that no \u escape follows as a plain syntax fault at the byte
// after it (or after its backslash).
bool follows_high_surrogate_escape(std::string_view text, std::size_t offset) {
    for (std::size_t back : {std::size_t{6}, std::size_t{7}}) {
        if (offset < back) {
            continue;
        }
        std::string_view escape = text.substr(offset - back, 6);
        if (escape[0] == '\\' && escape[1] == 'u' && (escape[2] == 'd' || escape[2] == 'D') &&
            std::string_view("89abAB").find(escape[3]) != std::string_view::npos &&
            (back == 6 || text[offset - 1] == '\\')) {
            return true;
        }
    }
    return false;
}

std::string describe_fault(const error_code& ec, std::string_view text, std::size_t offset,
                           TreeBuilder::Context context) {
    using boost::json::error;
    if (ec == error::incomplete || offset >= text.size()) {
        switch (context) {
            case TreeBuilder::Context::object:
                return "EOF while parsing an object";
            case TreeBuilder::Context::array:
                return "EOF while parsing a list";
            case TreeBuilder::Context::none:
                break;
        }
        return "EOF while parsing a value";
    }
    if (ec == error::too_deep) {
        return "recursion limit exceeded";
    }
    if (ec == error::exponent_overflow) {
        return "number out of range";
    }
    if (ec == error::illegal_leading_surrogate || ec == error::illegal_trailing_surrogate ||
        ec == error::expected_utf16_escape ||
        (ec == error::syntax && follows_high_surrogate_escape(text, offset))) {
        return "invalid unicode code point";
    }
    if (ec == error::expected_hex_digit) {
        return "invalid escape";
    }
    char found = text[offset];
    if (found == 't' || found == 'f' || found == 'n') {
        return "invalid literal";  // the parser stops at the start of a misspelt true, false or null
    }
    return describe_byte(static_cast<unsigned char>(found));
}

// Collects the top level back into one value.
class ValueCollector final : public TopLevelVisitor {
  public:
    Result<void> on_key(std::string_view) override { return {}; }
    Result<void> on_member(std::string&& key, Value&& value) override {
        members_.push_back(Member{std::move(key), std::move(value)});
        return {};
    }
    Result<void> on_element(Value&& value) override {
        elements_.push_back(std::move(value));
        return {};
    }
    Result<void> on_end() override { return {}; }
    Result<void> on_scalar(Value&& value) override {
        scalar_ = std::move(value);
        return {};
    }
    // The value read, given which container the text opened (if any).
    Value take(bool opened_object, bool opened_array) {
        if (opened_object) {
            return Value(std::move(members_));
        }
        if (opened_array) {
            return Value(std::move(elements_));
        }
        return std::move(scalar_);
    }

  private:
    Object members_;
    Array elements_;
    Value scalar_;
};

}  // namespace

std::string error_at(std::string_view what, std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = offset - line_start + (offset < text.size() ? 1 : 0);
    return std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string trailing_characters_error(std::string_view text, std::size_t offset) {
    return error_at("trailing characters", text, offset);
}

Result<std::size_t> read_top_level(std::string_view text, TopLevelVisitor& visitor,
                                   const ReadOptions& options) {
    boost::json::parse_options parse_options;
    parse_options.max_depth = options.max_levels;
    boost::json::basic_parser<TreeBuilder> parser(parse_options, visitor);
    error_code ec;
    std::size_t consumed = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec) {
        return consumed;
    }
    if (auto& visitor_error = parser.handler().visitor_error()) {
        return fail(error_at(*visitor_error, text, parser.handler().visitor_error_offset(consumed)));
    }
    return fail(error_at(describe_fault(ec, text, consumed, parser.handler().context()), text, consumed));
}

Result<Value> read(std::string_view text, const ReadOptions& options) {
    ValueCollector collector;
    // Which container the text opens, to tell {} from [] once both come back empty.
    std::size_t first = text.find_first_not_of(" \t\n\r");
    bool opens_object = first != std::string_view::npos && text[first] == '{';
    bool opens_array = first != std::string_view::npos && text[first] == '[';
    auto consumed = read_top_level(text, collector, options);
    if (!consumed) {
        return fail(std::move(consumed.error()));
    }
    if (*consumed < text.size()) {
        return fail(trailing_characters_error(text, *consumed));
    }
    return collector.take(opens_object, opens_array);
}

}  // namespace tarvik::json

#include "platform/updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace tarvik::platform {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

bool read_number(std::string_view text, std::uint64_t& number) {
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        std::is_neq(order)) {
        return order;
    }
    if (a.prerelease.empty() != b.prerelease.empty()) {
        return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
        const std::string& x = a.prerelease[i];
        const std::string& y = b.prerelease[i];
        const bool x_number = is_digits(x), y_number = is_digits(y);
        std::strong_ordering order = std::strong_ordering::equal;
        if (x_number && y_number) {
            order = x.size() != y.size() ? x.size() <=> y.size() : x.compare(y) <=> 0;
        } else if (x_number != y_number) {
            order = x_number ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            order = x.compare(y) <=> 0;
        }
        if (std::is_neq(order)) {
            return order;
        }
    }
    return a.prerelease.size() <=> b.prerelease.size();
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    const auto refuse = [&] { return fail("not a semantic version: " + std::string(text)); };
    std::string_view rest = text.substr(0, text.find('+'));
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (std::string_view part : split(text.substr(plus + 1), '.')) {
            if (!is_identifier(part)) {
                return refuse();
            }
        }
    }
    SemanticVersion version;
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        for (std::string_view part : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0')) {
                return refuse();
            }
            version.prerelease.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }
    const auto core = split(rest, '.');
    if (core.size() != 3 || !read_number(core[0], version.major) || !read_number(core[1], version.minor) ||
        !read_number(core[2], version.patch)) {
        return refuse();
    }
    return version;
}

}  // namespace tarvik::platform
